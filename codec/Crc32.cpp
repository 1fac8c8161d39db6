#include "codec/Crc32.h"

#include <algorithm>
#include <limits>

#include <zlib.h>

namespace zarn {

std::uint32_t UpdateCrc32(std::uint32_t crc, std::span<const std::uint8_t> bytes)
{
    uLong value = crc;
    // crc32 takes at most a uInt of bytes a call.
    constexpr std::size_t Step = std::numeric_limits<uInt>::max();
    for (std::size_t at = 0; at < bytes.size(); at += Step) {
        const std::size_t n = std::min(Step, bytes.size() - at);
        value = crc32(value, reinterpret_cast<const Bytef*>(bytes.data() + at), static_cast<uInt>(n));
    }
    return static_cast<std::uint32_t>(value);
}

std::uint32_t CombineCrc32(std::uint32_t first, std::uint32_t second, std::int64_t secondLength)
{
    return static_cast<std::uint32_t>(crc32_combine(first, second, static_cast<z_off_t>(secondLength)));
}

} // namespace zarn
