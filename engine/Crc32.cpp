/*
 * Computes zlib's CRC-32 over memory, over two joined pieces and over a whole file. FileCrc32
 * reads 256 KiB at most at a time and folds each read into a running value through UpdateCrc32, so
 * the way the reads split the data does not change the result.
 */
#include "engine/Crc32.h"

#include <algorithm>
#include <limits>
#include <vector>

#include <zlib.h>

#include "platform/Files.h"
#include "platform/Interrupt.h"

namespace zarn {

std::uint32_t UpdateCrc32(std::uint32_t crc, std::span<const std::uint8_t> bytes)
{
    uLong value = crc;
    // crc32 takes at most a uInt of bytes a call.
    constexpr std::size_t Step = std::numeric_limits<uInt>::max();
    // An empty span makes no call and returns crc as it was; zlib's crc32 would answer a null
    // buffer with 0.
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

bool FileCrc32(StepHost& host, const std::string& name, std::uint32_t& crcOut)
{
    platform::FileHandle file = platform::FileHandle::OpenRead(name);
    if (!file.IsOpen()) {
        host.ReportOpenReadError(name);
        return false;
    }
    std::vector<std::uint8_t> buffer(1 << 18);
    std::uint32_t crc = 0;
    for (;;) {
        // A stop returns false without a report, and as on other failures crcOut is not written.
        if (platform::StopRequested())
            return false;
        const std::int64_t n = file.Read(buffer.data(), buffer.size());
        if (n < 0) {
            host.ReportReadError(name);
            return false;
        }
        if (n == 0)
            break;
        crc = UpdateCrc32(crc, {buffer.data(), static_cast<std::size_t>(n)});
    }
    crcOut = crc;
    return true;
}

} // namespace zarn
