#include "transfer/FileCrc32.h"

#include <vector>

#include "codec/Crc32.h"
#include "platform/Interrupt.h"
#include "transfer/StepRunner.h"

namespace zarn {
namespace {

// Bytes a job reads; the workers take the jobs' CRCs at once, the last stage
// joins them in order.
constexpr std::size_t JobBytes = std::size_t {1} << 20;

struct CrcJob : stream::JobBase {
    std::vector<std::uint8_t> bytes;
    std::size_t size = 0;
    std::uint32_t crc = 0;
};

} // namespace

bool FileCrc32(StepHost& host, const std::string& name, std::uint32_t& crcOut)
{
    StepRunner runner(host, 0);
    if (!runner.Frame().OpenSource(name))
        return false;
    platform::FileHandle& file = runner.Frame().Source();
    auto read = [&](CrcJob& job) {
        if (platform::StopRequested())
            return false;
        job.bytes.resize(JobBytes);
        job.size = 0;
        while (job.size < JobBytes) {
            const std::int64_t n = file.Read(job.bytes.data() + job.size, JobBytes - job.size);
            if (n < 0) {
                runner.Host().ReportReadError(name);
                return false;
            }
            if (n == 0) {
                job.last = true;
                break;
            }
            job.size += static_cast<std::size_t>(n);
        }
        return true;
    };
    auto code = [](CrcJob& job) {
        job.crc = UpdateCrc32(0, {job.bytes.data(), job.size});
        return true;
    };
    std::uint32_t crc = 0;
    auto join = [&crc](CrcJob& job) {
        crc = CombineCrc32(crc, job.crc, static_cast<std::int64_t>(job.size));
        return true;
    };
    if (!runner.Run<CrcJob>(read, code, join))
        return false;
    crcOut = crc;
    return true;
}

} // namespace zarn
