#include "transfer/FileCrc32.h"

#include <vector>

#include "codec/Crc32.h"
#include "platform/Files.h"
#include "platform/Interrupt.h"

namespace zarn {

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
