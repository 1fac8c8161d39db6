#pragma once
// The program's texts by number, from the string table embedded at build time,
// in the user's language.

#include <cstdint>
#include <string>

namespace zarn {

// The text of string `id`, translated; "" for a number the table does not hold.
const std::string& StringText(std::uint16_t id);

} // namespace zarn
