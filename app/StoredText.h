#pragma once
// Texts stored inside a file (a header's name and message, a begin line's
// name) are bytes: UTF-8 from this program, Windows-1252 from files made on
// Windows.

#include <string>
#include <string_view>

namespace zarn {

// `bytes` as UTF-8: kept when they are valid UTF-8 (no overlong forms, no
// surrogates), otherwise read as Windows-1252, whose five unassigned bytes
// stay the C1 controls of the same value. Control characters are kept.
std::string StoredText(std::string_view bytes);

} // namespace zarn
