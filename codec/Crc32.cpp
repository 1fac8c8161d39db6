#include "codec/Crc32.h"

#include <algorithm>
#include <limits>

#if ZARN_HAVE_ISAL
#include <isa-l/crc.h>
#endif
#include <zlib.h>

namespace zarn {

std::uint32_t UpdateCrc32(std::uint32_t crc, std::span<const std::uint8_t> bytes)
{
#if ZARN_HAVE_ISAL
    // ISA-L's folding code gives zlib's value three times as fast.
    return bytes.empty() ? crc : crc32_gzip_refl(crc, bytes.data(), bytes.size());
#else
    uLong value = crc;
    // crc32 takes at most a uInt of bytes a call.
    constexpr std::size_t Step = std::numeric_limits<uInt>::max();
    for (std::size_t at = 0; at < bytes.size(); at += Step) {
        const std::size_t n = std::min(Step, bytes.size() - at);
        value = crc32(value, reinterpret_cast<const Bytef*>(bytes.data() + at), static_cast<uInt>(n));
    }
    return static_cast<std::uint32_t>(value);
#endif
}

std::uint32_t CombineCrc32(std::uint32_t first, std::uint32_t second, std::int64_t secondLength)
{
    return static_cast<std::uint32_t>(crc32_combine(first, second, static_cast<z_off_t>(secondLength)));
}

} // namespace zarn
