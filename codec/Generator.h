#pragma once
// The program's one pseudo-random generator: a 32-bit linear congruential
// generator. Every temporary name, every salt and every keystream byte draws
// from the same state, in program order.

#include <cstdint>
#include <span>

#include "codec/DateTime.h"

namespace zarn {

inline constexpr std::uint32_t GeneratorMultiplier = 134775813; // 0x08088405

extern std::uint32_t RandomSeed;

// One step of the generator.
inline std::uint32_t NextSeed(std::uint32_t seed) { return seed * GeneratorMultiplier + 1; }

// The state `steps` steps after `seed`.
std::uint32_t SeedAfter(std::uint32_t seed, std::uint64_t steps);

// Advances RandomSeed by one step; returns floor(RandomSeed * n / 2^32), 0 to n - 1.
std::uint16_t RandomBelow(std::uint16_t n);

// XORs each byte, in order, with the next RandomBelow(256), i.e. the top byte
// of the next state. The same bytes and the same final RandomSeed as one draw
// per byte, computed many lanes at a time.
void XorWithDraws(std::span<unsigned char> bytes);
// The same from `seed` instead of RandomSeed, which stays untouched; returns
// the state after the last byte. Safe to call from several threads at once.
[[nodiscard]] std::uint32_t XorWithDrawsFrom(std::uint32_t seed, std::span<unsigned char> bytes);

// The vector code behind XorWithDraws; all give the same bytes. Best, the
// fastest one the processor runs, is in use from the start.
enum class Keystream { Best, Portable, Avx2 };
// Puts `kind` in use when the processor runs it; returns whether it did.
bool SelectKeystream(Keystream kind);

// Seeds from a time of day: low word hour*256+minute, high word second*256+hundredths.
void SeedFromTime(const DateTime& now);

} // namespace zarn
