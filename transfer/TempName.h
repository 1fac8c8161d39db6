#pragma once

#include <string>
#include <string_view>

namespace zarn {

// A fresh temporary name with a three-letter prefix ("CMP", "ENC", ...) and a
// number drawn as RandomBelow(30000).
std::string MakeTempName(std::string_view prefix);

// Puts the temporaries of a run on `source` in memory when they fit there.
void PlaceTemporariesFor(const std::string& source);

} // namespace zarn
