#pragma once
// The CRC-32 of zlib and PNG (zlib's crc32), over memory: ISA-L's where the
// build has it, else zlib's, the same values.

#include <cstdint>
#include <span>

namespace zarn {

// `crc` extended by `bytes`; start from 0.
std::uint32_t UpdateCrc32(std::uint32_t crc, std::span<const std::uint8_t> bytes);

// The CRC-32 of two pieces one after the other, from the CRC-32 of each and
// the length of the second.
std::uint32_t CombineCrc32(std::uint32_t first, std::uint32_t second, std::int64_t secondLength);

} // namespace zarn
