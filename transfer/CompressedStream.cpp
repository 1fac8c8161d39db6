#include "transfer/CompressedStream.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "codec/BlockCodec.h"
#include "codec/Constants.h"
#include "transfer/Reports.h"
#include "transfer/StepFrame.h"

namespace zarn {

// A stream is a sequence of records, nothing before, between or after them:
//   offset  size  meaning
//   0       2     c, the coded block's length, low byte first
//   2       c     the coded block, from ChunkSize source bytes (fewer in the last)
// Example: the one-byte file "A" is the stream 02 00 77 41.

bool CompressFile(StepHost& host, const std::string& source, const std::string& destination)
{
    StepFrame frame(host, CompressText);
    if (!frame.Open(source, destination))
        return false;
    const std::int64_t total = frame.SourceSize();
    if (total < 0)
        return false;
    host.SetTotal(total);
    std::vector<std::uint8_t> input(BufferSize);
    std::vector<std::uint8_t> output(BufferSize);
    for (std::int64_t done = 0; done < total;) {
        // Whole chunks, so the records do not depend on how the reads split.
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(ChunkSize, total - done));
        if (!frame.ReadExactly(input.data(), n))
            return false;
        const std::size_t c = CompressBlock({input.data(), n}, output);
        const std::uint8_t length[2] = {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8)};
        if (!frame.Write(length, 2) || !frame.Write(output.data(), c))
            return false;
        done += static_cast<std::int64_t>(n);
        host.SetPosition(done);
    }
    return frame.Finish();
}

bool DecompressFile(StepHost& host, const std::string& source, const std::string& destination)
{
    StepFrame frame(host, DecompressText);
    if (!frame.Open(source, destination))
        return false;
    const std::int64_t total = frame.SourceSize();
    if (total < 0)
        return false;
    host.SetTotal(total);
    std::vector<std::uint8_t> input(BufferSize);
    std::vector<std::uint8_t> output(BufferSize);
    for (std::int64_t done = 0; done < total;) {
        std::uint8_t length[2];
        if (!frame.ReadExactly(length, 2))
            return false;
        const std::size_t c = length[0] | (std::size_t {length[1]} << 8);
        // No record of CompressFile is longer than the buffer, nor damaged.
        if (c > BufferSize) {
            ShowFailure(host, DamagedFileText);
            return false;
        }
        if (!frame.ReadExactly(input.data(), c))
            return false;
        const auto n = DecompressBlock({input.data(), c}, output);
        if (!n) {
            ShowFailure(host, DamagedFileText);
            return false;
        }
        if (!frame.Write(output.data(), *n))
            return false;
        done += static_cast<std::int64_t>(c) + 2;
        host.SetPosition(done);
    }
    return frame.Finish();
}

} // namespace zarn
