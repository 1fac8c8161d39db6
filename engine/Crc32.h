#pragma once
// The CRC-32 of zlib and PNG (zlib's crc32), over memory and over a whole file.

#include <cstdint>
#include <span>
#include <string>

#include "engine/StepHost.h"

namespace zarn {

// `crc` extended by `bytes`; start from 0.
std::uint32_t UpdateCrc32(std::uint32_t crc, std::span<const std::uint8_t> bytes);

// The CRC-32 of two pieces one after the other, from the CRC-32 of each and
// the length of the second.
std::uint32_t CombineCrc32(std::uint32_t first, std::uint32_t second, std::int64_t secondLength);

// The CRC-32 of the whole file `name`; reports a failed open or read. No progress box.
[[nodiscard]] bool FileCrc32(StepHost& host, const std::string& name, std::uint32_t& crcOut);

} // namespace zarn
