#pragma once
// The program's texts by number, from the string table embedded at build time.

#include <cstdint>
#include <string>

namespace zarn {

// The text of string `id`; "" for a number the table does not hold.
const std::string& StringText(std::uint16_t id);

} // namespace zarn
