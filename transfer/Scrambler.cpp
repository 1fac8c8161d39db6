#include "transfer/Scrambler.h"

#include <algorithm>
#include <array>

#include "codec/Constants.h"
#include "codec/Generator.h"
#include "transfer/Coders.h"
#include "transfer/Failure.h"
#include "transfer/StepRunner.h"

namespace zarn {

namespace {

// Chunks of ChunkSize bytes, one read and one write each; a piece XORs this many at once.
constexpr std::size_t PieceChunks = 64;

// XORs the next `total` bytes of the source with the keystream, chunk by
// chunk, into the destination, and leaves the generator after the last byte
// XORed: that of the last chunk read, or of one whose write failed.
bool XorChunks(StepRunner& runner, const Scrambler& scrambler, std::int64_t total)
{
    FilePieces pieces(runner, total, ChunkSize, PieceChunks, FilePieces::AsGiven);
    FileSink sink(runner);
    stream::ScrambleCoder xor_(scrambler);
    stream::Coder* coders[] = {&xor_};
    const bool ok = runner.RunCoders(pieces, coders, sink) == Failure::None;
    RandomSeed = scrambler.StateAt(static_cast<std::uint64_t>(sink.Tried()));
    return ok;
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
    frame.AnnounceLength(static_cast<std::int64_t>(ScrambleCheckSize) + total);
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
    frame.AnnounceLength(total);
    return XorChunks(runner, scrambler, total) && frame.Finish();
}

} // namespace zarn
