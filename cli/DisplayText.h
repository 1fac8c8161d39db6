#pragma once
// Texts that come from inside a file (stored name, message, begin line), made
// fit for a terminal.

#include <string>
#include <string_view>

namespace zarn::cli {

// `bytes` as UTF-8: kept when it is valid UTF-8, otherwise read as
// Windows-1252. Control characters (C0, DEL, C1) become '?', so a file
// cannot send escape sequences to the terminal.
std::string DisplayText(std::string_view bytes);

} // namespace zarn::cli
