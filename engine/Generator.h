#pragma once
// The program's one pseudo-random generator: a 32-bit linear congruential
// generator. Every temporary name, every salt and every keystream byte draws
// from the same state, in program order.

#include <cstdint>

namespace zarn {

inline constexpr std::uint32_t GeneratorMultiplier = 134775813; // 0x08088405

extern std::uint32_t RandomSeed;

// One step of the generator.
inline std::uint32_t NextSeed(std::uint32_t seed) { return seed * GeneratorMultiplier + 1; }

// Advances RandomSeed by one step; returns floor(RandomSeed * n / 2^32), 0 to n - 1.
std::uint16_t RandomBelow(std::uint16_t n);

// Seeds from the time of day: low word hour*256+minute, high word second*256+hundredths.
void SeedFromClock();

} // namespace zarn
