#pragma once
// The clock's reading where the codec takes a date and time: header dates,
// sealed metadata and the generator's seed.

#include <cstdint>
#include <functional>
#include <string_view>

#include "codec/DateTime.h"
#include "codec/ZarnHeader.h"

namespace zarn {

// The local date and time now: the system's clock, or the one a test set.
DateTime LocalNow();
// Replaces the clock (tests); an empty function restores the system's.
void SetClock(std::function<DateTime()> clock);
// Now, packed as a header's EncodedAt.
std::uint32_t EncodedNow();
// Seeds the generator from the time of day now.
void SeedFromClock();
// The header the encode pipeline writes, EncodedAt from the clock.
ZarnHeader FillHeader(bool compressed, bool scrambled, std::uint16_t salt, std::string_view sourceBaseName,
                      std::string_view message);

} // namespace zarn
