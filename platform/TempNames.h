#pragma once
// Temporary file names. They lie in a private directory of the running program
// (mode 0700, made under $TMPDIR or /tmp on first use, removed at exit when empty),
// so no other user can plant a file or a link where a step writes.

#include <cstdint>
#include <string>
#include <string_view>

namespace zarn::platform {

// The full path formed from a three-letter prefix and a number. With number 0 a
// number not yet in use is picked and that file is created empty; any other
// number only forms the name. Returns "" when the directory cannot be made.
std::string TempFileName(std::string_view prefix, std::uint16_t number);

// The private directory, made on first call.
const std::string& TempDirectory();

} // namespace zarn::platform
