#pragma once
// The names of the dialog steps' temporaries.

#include <cstdint>
#include <string>
#include <string_view>

namespace zarn {

// The number in a temporary's name: one draw, RandomBelow(30000).
std::uint16_t DrawTempNumber();

// A fresh temporary name with a three-letter prefix ("CMP", "ENC", ...) and a
// number from DrawTempNumber.
std::string MakeTempName(std::string_view prefix);

// Puts the temporaries of a run on `source` in memory when they fit there.
void PlaceTemporariesFor(const std::string& source);

} // namespace zarn
