#pragma once
// Scrambling with a passphrase: four check bytes, then each byte XOR the next
// RandomBelow(256) after seeding the generator with PassphraseKey XOR salt.

#include <cstddef>
#include <cstdint>
#include <string>

#include "transfer/StepHost.h"

namespace zarn {

inline constexpr std::uint16_t ScrambleText = 2003;   // "Scrambling"
inline constexpr std::uint16_t DescrambleText = 2008; // "Descrambling"
// The check bytes in front of the scrambled data.
inline constexpr std::size_t ScrambleCheckSize = 4;

std::uint32_t PassphraseKey(const std::string& passphrase);

[[nodiscard]] bool ScrambleFile(StepHost& host, const std::string& source, const std::string& destination,
                                const std::string& passphrase, std::uint16_t& saltOut);
[[nodiscard]] bool DescrambleFile(StepHost& host, const std::string& source, const std::string& destination,
                                  const std::string& passphrase, std::uint16_t salt);

} // namespace zarn
