#include "transfer/Scrambler.h"

#include <algorithm>
#include <array>
#include <vector>

#include "codec/Constants.h"
#include "codec/Generator.h"
#include "transfer/Failure.h"
#include "transfer/StepRunner.h"

namespace zarn {

namespace {

// Chunks of ChunkSize bytes, one read and one write each; a job XORs this many at once.
constexpr std::size_t JobChunks = 64;

struct ChunkJob : stream::JobBase {
    std::vector<unsigned char> bytes;  // a ChunkSize slot for each chunk
    std::vector<std::size_t> sizes;
    std::uint64_t offset = 0;          // of the first chunk in the data
    StepRunner::Read end = StepRunner::Read::Done;

    unsigned char* At(std::size_t k) { return bytes.data() + k * ChunkSize; }
};

// XORs the next `total` bytes of the source with the keystream, chunk by
// chunk, into the destination, and leaves the generator after the last byte
// XORed: that of the last chunk read, or of one whose write failed.
bool XorChunks(StepRunner& runner, const Scrambler& scrambler, std::int64_t total)
{
    StepFrame& frame = runner.Frame();
    std::int64_t read = 0;
    std::uint64_t xored = 0;
    struct GeneratorLeft {
        const Scrambler& scrambler;
        const std::uint64_t& xored;
        ~GeneratorLeft() { RandomSeed = scrambler.StateAt(xored); }
    } left {scrambler, xored};

    auto readChunks = [&](ChunkJob& job) {
        job.bytes.resize(JobChunks * ChunkSize);
        job.sizes.clear();
        job.offset = static_cast<std::uint64_t>(read);
        job.end = StepRunner::Read::Done;
        while (read < total && job.sizes.size() < JobChunks) {
            const auto want = static_cast<std::size_t>(std::min<std::int64_t>(ChunkSize, total - read));
            std::size_t n = 0;
            job.end = runner.ReadChunk(job.At(job.sizes.size()), want, n);
            if (job.end != StepRunner::Read::Done)
                break;
            job.sizes.push_back(n);
            read += static_cast<std::int64_t>(n);
        }
        job.last = read >= total || job.end != StepRunner::Read::Done;
        return true;
    };
    auto code = [&scrambler](ChunkJob& job) {
        std::uint64_t offset = job.offset;
        for (std::size_t k = 0; k < job.sizes.size(); offset += job.sizes[k++])
            scrambler.UpdateAt(offset, {job.At(k), job.sizes[k]});
        return true;
    };
    auto write = [&](ChunkJob& job) {
        for (std::size_t k = 0; k < job.sizes.size(); ++k) {
            xored += job.sizes[k];
            if (!frame.Write(job.At(k), job.sizes[k]))
                return false;
            runner.Host().SetPosition(static_cast<std::int64_t>(xored));
        }
        return runner.Ended(job.end);
    };
    return runner.Run<ChunkJob>(readChunks, code, write);
}

} // namespace

bool ScrambleFile(StepHost& host, const std::string& source, const std::string& destination,
                  const std::string& passphrase, std::uint16_t& saltOut)
{
    StepRunner runner(host, ScrambleText);
    StepFrame& frame = runner.Frame();
    std::int64_t total = runner.Open(source, destination);
    if (total < 0)
        return false;
    host.SetTotal(total);

    Scrambler scrambler = Scrambler::Begin(PassphraseKey(passphrase));
    saltOut = scrambler.Salt();
    if (!frame.Write(scrambler.Check().data(), ScrambleCheckSize)) {
        scrambler.End();
        return false;
    }
    return XorChunks(runner, scrambler, total) && frame.Finish();
}

bool DescrambleFile(StepHost& host, const std::string& source, const std::string& destination,
                    const std::string& passphrase, std::uint16_t salt)
{
    StepRunner runner(host, DescrambleText);
    StepFrame& frame = runner.Frame();
    std::int64_t whole = runner.Open(source, destination);
    if (whole < 0)
        return false;
    std::int64_t total = std::max<std::int64_t>(whole - static_cast<std::int64_t>(ScrambleCheckSize), 0);
    host.SetTotal(total);

    Scrambler scrambler = Scrambler::ForSalt(PassphraseKey(passphrase), salt);
    // A source too short for the check bytes fails here as a read error.
    std::array<unsigned char, ScrambleCheckSize> check {};
    if (!frame.ReadExactly(check.data(), check.size())) {
        scrambler.End();
        return false;
    }
    if (!scrambler.CheckMatches(check)) {
        scrambler.End();
        ShowFailure(host, Failure::WrongPassphrase, source, destination);
        return false;
    }
    return XorChunks(runner, scrambler, total) && frame.Finish();
}

} // namespace zarn
