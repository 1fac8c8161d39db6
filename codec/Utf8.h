#pragma once
// UTF-8 validity, shared by the header's text fields and their display.

#include <string_view>

namespace zarn {

// True when `bytes` are valid UTF-8 (no overlong forms, no surrogates, nothing
// above U+10FFFF).
bool IsUtf8(std::string_view bytes);

} // namespace zarn
