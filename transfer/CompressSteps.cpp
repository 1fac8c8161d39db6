#include "transfer/CompressSteps.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "codec/BlockCodec.h"
#include "codec/Constants.h"
#include "codec/Records.h"
#include "transfer/Failure.h"
#include "codec/Crc32.h"
#include "transfer/StepRunner.h"

namespace zarn {
namespace {

// The file is the records of codec/Records.h, read and written one at a
// time; a job codes this many of them at once.
constexpr std::size_t JobRecords = 64;

struct RecordJob : stream::JobBase {
    std::vector<unsigned char> input;   // a BufferSize slot for each record
    std::vector<unsigned char> output;  // the same
    std::vector<std::size_t> sizes;    // of the input in each slot
    std::vector<std::size_t> coded;    // of the output
    std::size_t damagedAt = 0;         // the first record that cannot be coded; sizes.size() for none
    StepRunner::Read end = StepRunner::Read::Done;  // how reading ended after the records read
    std::uint32_t crc = 0;             // of the output before damagedAt
    std::int64_t crcBytes = 0;

    void Start()
    {
        input.resize(JobRecords * BufferSize);
        output.resize(JobRecords * BufferSize);
        sizes.clear();
        coded.assign(JobRecords, 0);
        damagedAt = JobRecords + 1;
        end = StepRunner::Read::Done;
    }
    unsigned char* In(std::size_t k) { return input.data() + k * BufferSize; }
    unsigned char* Out(std::size_t k) { return output.data() + k * BufferSize; }
};

} // namespace

bool CompressFile(StepHost& host, const std::string& source, const std::string& destination)
{
    std::uint32_t crc = 0;
    return CompressFile(host, source, destination, crc);
}

bool CompressFile(StepHost& host, const std::string& source, const std::string& destination, std::uint32_t& crcOut)
{
    StepRunner runner(host, CompressText);
    StepFrame& frame = runner.Frame();
    const std::int64_t total = runner.Open(source, destination);
    if (total < 0)
        return false;
    host.SetTotal(total);
    std::int64_t read = 0;
    std::int64_t written = 0;
    auto readRecords = [&](RecordJob& job) {
        job.Start();
        while (read < total && job.sizes.size() < JobRecords) {
            // Whole chunks, so the records do not depend on how the reads split.
            const auto n = static_cast<std::size_t>(std::min<std::int64_t>(ChunkSize, total - read));
            job.end = runner.ReadExactly(job.In(job.sizes.size()), n);
            if (job.end != StepRunner::Read::Done)
                break;
            job.sizes.push_back(n);
            read += static_cast<std::int64_t>(n);
        }
        job.last = read >= total || job.end != StepRunner::Read::Done;
        return true;
    };
    auto code = [](RecordJob& job) {
        job.crc = 0;
        job.crcBytes = 0;
        for (std::size_t k = 0; k < job.sizes.size(); ++k) {
            job.coded[k] = CompressBlock({job.In(k), job.sizes[k]}, {job.Out(k), BufferSize});
            job.crc = UpdateCrc32(job.crc, {job.In(k), job.sizes[k]});
            job.crcBytes += static_cast<std::int64_t>(job.sizes[k]);
        }
        return true;
    };
    std::uint32_t crc = 0;
    auto write = [&](RecordJob& job) {
        crc = CombineCrc32(crc, job.crc, job.crcBytes);
        for (std::size_t k = 0; k < job.sizes.size(); ++k) {
            unsigned char head[RecordHeadSize];
            PutRecordHead(job.coded[k], head);
            if (!frame.Write(head, RecordHeadSize) || !frame.Write(job.Out(k), job.coded[k]))
                return false;
            written += static_cast<std::int64_t>(job.sizes[k]);
            runner.Host().SetPosition(written);
        }
        return runner.Ended(job.end);
    };
    if (!runner.Run<RecordJob>(readRecords, code, write) || !frame.Finish())
        return false;
    crcOut = crc;
    return true;
}

bool DecompressFile(StepHost& host, const std::string& source, const std::string& destination)
{
    std::uint32_t crc = 0;
    return DecompressFile(host, source, destination, crc);
}

bool DecompressFile(StepHost& host, const std::string& source, const std::string& destination, std::uint32_t& crcOut)
{
    StepRunner runner(host, DecompressText);
    StepFrame& frame = runner.Frame();
    const std::int64_t total = runner.Open(source, destination);
    if (total < 0)
        return false;
    host.SetTotal(total);
    std::int64_t read = 0;
    std::int64_t done = 0;
    auto readRecords = [&](RecordJob& job) {
        job.Start();
        while (read < total && job.sizes.size() < JobRecords) {
            const std::size_t k = job.sizes.size();
            unsigned char head[RecordHeadSize];
            job.end = runner.ReadExactly(head, RecordHeadSize);
            if (job.end != StepRunner::Read::Done)
                break;
            const std::size_t c = RecordLength(head);
            // No record written is longer, nor damaged.
            if (c > RecordLimit) {
                job.damagedAt = k;
                break;
            }
            job.end = runner.ReadExactly(job.In(k), c);
            if (job.end != StepRunner::Read::Done)
                break;
            job.sizes.push_back(c);
            read += static_cast<std::int64_t>(RecordHeadSize + c);
        }
        job.last = read >= total || job.end != StepRunner::Read::Done || job.damagedAt <= JobRecords;
        return true;
    };
    auto code = [](RecordJob& job) {
        for (std::size_t k = 0; k < job.sizes.size() && k < job.damagedAt; ++k) {
            const std::optional<std::size_t> n = DecompressBlock({job.In(k), job.sizes[k]}, {job.Out(k), BufferSize});
            if (!n) {
                job.damagedAt = k;
                break;
            }
            job.coded[k] = *n;
        }
        job.crc = 0;
        job.crcBytes = 0;
        for (std::size_t k = 0; k < job.sizes.size() && k < job.damagedAt; ++k) {
            job.crc = UpdateCrc32(job.crc, {job.Out(k), job.coded[k]});
            job.crcBytes += static_cast<std::int64_t>(job.coded[k]);
        }
        return true;
    };
    std::uint32_t crc = 0;
    auto write = [&](RecordJob& job) {
        for (std::size_t k = 0; k < job.sizes.size(); ++k) {
            if (k == job.damagedAt)
                break;
            if (!frame.Write(job.Out(k), job.coded[k]))
                return false;
            done += static_cast<std::int64_t>(RecordHeadSize + job.sizes[k]);
            runner.Host().SetPosition(done);
        }
        crc = CombineCrc32(crc, job.crc, job.crcBytes);
        if (job.damagedAt <= job.sizes.size()) {
            runner.Host().Later([&](StepHost& h) { ShowFailure(h, Failure::Damaged, source, destination); });
            return false;
        }
        return runner.Ended(job.end);
    };
    if (!runner.Run<RecordJob>(readRecords, code, write) || !frame.Finish())
        return false;
    crcOut = crc;
    return true;
}

} // namespace zarn
