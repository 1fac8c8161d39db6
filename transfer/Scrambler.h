#pragma once
// The scrambling steps, file to file, over the scrambler of codec/Scrambling.h.

#include <cstddef>
#include <cstdint>
#include <string>

#include "codec/Scrambling.h"
#include "transfer/StepHost.h"

namespace zarn {

inline constexpr std::uint16_t ScrambleText = 2003;   // "Scrambling"
inline constexpr std::uint16_t DescrambleText = 2008; // "Descrambling"

[[nodiscard]] bool ScrambleFile(StepHost& host, const std::string& source, const std::string& destination,
                                const std::string& passphrase, std::uint16_t& saltOut);
[[nodiscard]] bool DescrambleFile(StepHost& host, const std::string& source, const std::string& destination,
                                  const std::string& passphrase, std::uint16_t salt);

} // namespace zarn
