#include "transfer/Scrambler.h"

#include <algorithm>
#include <array>

#include "codec/Constants.h"
#include "transfer/Failure.h"
#include "transfer/StepFrame.h"

namespace zarn {

namespace {

// Leaves the generator where the scrambler's draws leave it, on every path.
struct GeneratorLeft {
    const Scrambler& scrambler;
    ~GeneratorLeft() { scrambler.End(); }
};

// XORs the next `total` bytes of the source with the keystream, chunk by
// chunk, into the destination.
bool XorChunks(StepFrame& frame, Scrambler& scrambler, std::int64_t total)
{
    return CopyChunks(frame, total, ChunkSize,
                      [&scrambler](std::span<unsigned char> bytes) { scrambler.Update(bytes); });
}

} // namespace

bool ScrambleFile(StepHost& host, const std::string& source, const std::string& destination,
                  const std::string& passphrase, std::uint16_t& saltOut)
{
    StepFrame frame(host, ScrambleText);
    if (!frame.Open(source, destination))
        return false;
    std::int64_t total = frame.SourceSize();
    if (total < 0)
        return false;
    host.SetTotal(total);

    Scrambler scrambler = Scrambler::Begin(PassphraseKey(passphrase));
    GeneratorLeft left {scrambler};
    saltOut = scrambler.Salt();
    return frame.Write(scrambler.Check().data(), ScrambleCheckSize) && XorChunks(frame, scrambler, total) &&
           frame.Finish();
}

bool DescrambleFile(StepHost& host, const std::string& source, const std::string& destination,
                    const std::string& passphrase, std::uint16_t salt)
{
    StepFrame frame(host, DescrambleText);
    if (!frame.Open(source, destination))
        return false;
    std::int64_t whole = frame.SourceSize();
    if (whole < 0)
        return false;
    std::int64_t total = std::max<std::int64_t>(whole - static_cast<std::int64_t>(ScrambleCheckSize), 0);
    host.SetTotal(total);

    Scrambler scrambler = Scrambler::ForSalt(PassphraseKey(passphrase), salt);
    GeneratorLeft left {scrambler};
    // A source too short for the check bytes fails here as a read error.
    std::array<unsigned char, ScrambleCheckSize> check {};
    if (!frame.ReadExactly(check.data(), check.size()))
        return false;
    if (!scrambler.CheckMatches(check)) {
        ShowFailure(host, Failure::WrongPassphrase, source, destination);
        return false;
    }
    return XorChunks(frame, scrambler, total) && frame.Finish();
}

} // namespace zarn
