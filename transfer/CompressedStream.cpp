/*
 * Codes a file into length-prefixed compressed records and back, holding one record in memory at a
 * time. Both directions take the same path: the frame opens source and destination, the source
 * size bounds a loop that reads, codes and writes through two buffers, and Finish gives the
 * result. The position shown counts source bytes either way.
 */
#include "transfer/CompressedStream.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "codec/BlockCodec.h"
#include "codec/Constants.h"
#include "codec/Records.h"
#include "transfer/Failure.h"
#include "transfer/StepFrame.h"

namespace zarn {

// The file is the records of codec/Records.h, one read and written at a time.

bool CompressFile(StepHost& host, const std::string& source, const std::string& destination)
{
    StepFrame frame(host, CompressText);
    if (!frame.Open(source, destination))
        return false;
    const std::int64_t total = frame.SourceSize();
    // Only a negative size is a failure. An empty source has size 0, skips the loop and goes
    // straight to Finish with no record written.
    if (total < 0)
        return false;
    host.SetTotal(total);
    std::vector<std::uint8_t> input(BufferSize);
    std::vector<std::uint8_t> output(BufferSize);
    for (std::int64_t done = 0; done < total;) {
        // Whole chunks, so the records do not depend on how the reads split.
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(ChunkSize, total - done));
        // Every record covers ChunkSize source bytes except possibly the last, which takes what is
        // left.
        if (!frame.ReadExactly(input.data(), n))
            return false;
        const std::size_t c = CompressBlock({input.data(), n}, output);
        unsigned char head[RecordHeadSize];
        PutRecordHead(c, head);
        if (!frame.Write(head, RecordHeadSize) || !frame.Write(output.data(), c))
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
        unsigned char head[RecordHeadSize];
        if (!frame.ReadExactly(head, RecordHeadSize))
            return false;
        const std::size_t c = RecordLength(head);
        // No record written is longer, nor damaged.
        if (c > RecordLimit) {
            ShowFailure(host, Failure::Damaged, source, destination);
            return false;
        }
        // The length comes from the file, so it had to pass the limit before it decides how many
        // bytes go into the buffer.
        if (!frame.ReadExactly(input.data(), c))
            return false;
        const auto n = DecompressBlock({input.data(), c}, output);
        if (!n) {
            ShowFailure(host, Failure::Damaged, source, destination);
            return false;
        }
        if (!frame.Write(output.data(), *n))
            return false;
        // Advances by what was read, not by what was restored: a block of 100 coded bytes counts
        // as RecordHeadSize + 100, so done reaches total exactly at the end of the last record.
        done += static_cast<std::int64_t>(RecordHeadSize + c);
        host.SetPosition(done);
    }
    return frame.Finish();
}

} // namespace zarn
