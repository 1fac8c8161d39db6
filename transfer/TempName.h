#pragma once
// The names of the dialog steps' temporaries.

#include <cstdint>
#include <string>
#include <string_view>

namespace zarn {

struct Plan;

// The number in a temporary's name: one draw, RandomBelow(30000).
std::uint16_t DrawTempNumber();

// A fresh temporary name with a three-letter prefix ("CMP", "ENC", ...) and a
// number from DrawTempNumber.
std::string MakeTempName(std::string_view prefix);

// Puts the temporaries of a run of `plan` on `source` in memory when the
// most they hold at once (TemporaryPeak) fits in a quarter of its free space.
void PlaceTemporariesFor(const std::string& source, const Plan& plan);

} // namespace zarn
