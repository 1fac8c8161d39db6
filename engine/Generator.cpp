#include "engine/Generator.h"

#include "platform/Clock.h"

namespace zarn {

std::uint32_t RandomSeed = 0;

std::uint16_t RandomBelow(std::uint16_t n)
{
    RandomSeed = NextSeed(RandomSeed);
    return static_cast<std::uint16_t>((static_cast<std::uint64_t>(RandomSeed) * n) >> 32);
}

void SeedFromClock()
{
    platform::LocalTime t = platform::Now();
    auto low = static_cast<std::uint32_t>(t.hour * 256 + t.minute) & 0xFFFF;
    auto high = static_cast<std::uint32_t>(t.second * 256 + t.hundredths) & 0xFFFF;
    RandomSeed = (high << 16) | low;
}

} // namespace zarn
