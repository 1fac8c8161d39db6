#pragma once
// The compressed file stream: records of a 16-bit little-endian length and one
// coded block, one record per ChunkSize bytes of the source.

#include <cstdint>
#include <string>

#include "transfer/StepHost.h"

namespace zarn {

inline constexpr std::uint16_t CompressText = 2002;   // "Compressing"
inline constexpr std::uint16_t DecompressText = 2007; // "Decompressing"

[[nodiscard]] bool CompressFile(StepHost& host, const std::string& source, const std::string& destination);
// The same, giving the CRC-32 of every byte compressed on success.
[[nodiscard]] bool CompressFile(StepHost& host, const std::string& source, const std::string& destination,
                                std::uint32_t& crcOut);
[[nodiscard]] bool DecompressFile(StepHost& host, const std::string& source, const std::string& destination);
// The same, giving the CRC-32 of every byte written to `destination` on success.
[[nodiscard]] bool DecompressFile(StepHost& host, const std::string& source, const std::string& destination,
                                  std::uint32_t& crcOut);

} // namespace zarn
