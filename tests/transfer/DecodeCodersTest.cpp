// The decoding coders over pieces of any size: the fronts they take (the
// header, the check bytes, the prefix) and the records may span pieces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/Generator.h"
#include "codec/Scrambling.h"
#include "transfer/Coders.h"
#include "transfer/StreamFixture.h"
#include "support/CheapKdf.h"
#include "support/TestFiles.h"

namespace zarn::test {
namespace {

using stream::Piece;

// `bytes` in pieces of `size`, then empty pieces until `restore` holds nothing.
class Slices final : public stream::PieceSource {
public:
    // The source keeps references, not copies, so `bytes` and `restore` must outlive it; Decode
    // hands in objects that live until its run is over.
    Slices(const std::string& bytes, std::size_t size, stream::RestoreCoder& restore)
        : bytes_(bytes), size_(size), restore_(restore)
    {
    }
    Failure Start() override { return Failure::None; }
    Failure Fill(Piece& piece) override
    {
        piece.bytes.clear();
        // The end of the bytes does not end the run. Pieces go on, empty, until the wait before
        // this index is refused or the coder is drained, because records still held in `restore`
        // need pieces of their own to leave in.
        piece.last = !restore_.Splits().WaitBefore(piece.index) || restore_.Drained();
        if (piece.last)
            return Failure::None;
        // Capped at what is left, so `at_` never passes the end: 10 bytes in threes give 3, 3, 3,
        // 1 and then 0 for each piece after that.
        const std::size_t n = std::min(size_, bytes_.size() - at_);
        piece.bytes.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
                           bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + n));
        at_ += n;
        // True on the piece that takes the last byte and on each empty one after it; with no bytes
        // at all the first piece already has it.
        piece.dataEnded = at_ == bytes_.size();
        return Failure::None;
    }
    // Passed on to the splits, since they are what Fill waits on.
    void Abandon() override { restore_.Splits().Abandon(); }

private:
    const std::string& bytes_;
    std::size_t size_;
    std::size_t at_ = 0;
    stream::RestoreCoder& restore_;
};

// Keeps the data; fails the piece whose data a failure ended.
class TextSink final : public stream::PieceSink {
public:
    std::string text;
    Failure WriteFront(std::span<const unsigned char>) override { return Failure::None; }
    Failure Write(Piece& piece) override
    {
        // Returned before the append, so `text` holds data only from pieces that came through
        // whole.
        if (piece.ending != Failure::None)
            return piece.ending;
        text.append(piece.Data().begin(), piece.Data().end());
        return Failure::None;
    }
};

// An encoded stream with the header read back from it, which Decode needs for the salt and the
// method before it sees any piece.
struct Encoded {
    std::string bytes;
    ZarnHeader header {};
};

// Encodes `data` through the stream itself, then runs a second stream over the result to get its
// header, so the test never parses the header on its own.
Encoded Encode(const std::string& data, Protection protection)
{
    TransferRequest request;
    request.source = "in.bin";
    request.destination = "out.zrn";
    request.passphrase = "pass";
    request.protection = protection;
    RecordingHost host;
    StreamRun run = RunStream(host, request, data, false, 2);
    EXPECT_EQ(run.outcome, TransferOutcome::Successful);
    RecordingHost prober;
    // The first item copies `run.bytes` and leaves it in place, so the second run still has the
    // bytes to read.
    return {run.bytes, RunStream(prober, {}, run.bytes, true, 1).kind.header};
}

// Decodes `bytes` in pieces of `size` with the stream's coders; the failure.
Failure Decode(const Encoded& encoded, const std::string& bytes, const std::string& passphrase, std::size_t size,
               unsigned threads, std::string& out)
{
    stream::StripHeaderCoder strip;
    // The scrambler is made through a callback that holds `encoded` and `passphrase` by reference;
    // both are the caller's and outlast the coder.
    stream::ScrambleCoder descramble(
        [&] { return Scrambler::ForSalt(PassphraseKey(passphrase), encoded.header.GetSalt()); });
    FileKeys keys;
    keys.passphrase = passphrase;
    // The header is the one probed from the intact stream, even when `bytes` is a cut copy, so a
    // cut shows up in the coders and not as a bad header here.
    stream::DecryptCoder decrypt(keys, encoded.header, [] {});
    // One record a piece, so that records wait for pieces of their own.
    stream::RestoreCoder restore(stream::RestoreCoder::Split {1});
    std::vector<stream::Coder*> coders = {&strip};
    // Both ciphers are built but only the one the header names joins the chain, between the
    // header's removal and the restoring. The cast gives the two arms a common type.
    coders.push_back(encoded.header.ScramblingMethod == Encrypted ? static_cast<stream::Coder*>(&decrypt)
                                                                  : &descramble);
    coders.push_back(&restore);
    // It must get the same `restore` that stands in `coders`: the source asks it when to stop, and
    // another instance would know nothing of this run's records.
    Slices source(bytes, size, restore);
    TextSink sink;
    const Failure failure = stream::RunCoders(source, coders, {}, sink, threads, [] {});
    // Set on failure too, so the caller can check what was let out before the run ended.
    out = sink.text;
    return failure;
}

TEST(DecodeCoders, TakeTheirFrontsAndRecordsFromPiecesOfAnySize)
{
    CheapKdf cheapKdf;
    const std::string data = TextBytes(30000) + RandomBytes(8000, 8);
    for (Protection protection : {Protection::Scramble, Protection::Encrypt}) {
        const bool encrypted = protection == Protection::Encrypt;
        SCOPED_TRACE(encrypted ? "encrypted" : "scrambled");
        // Set again for each protection, so that both encodings start from the same seed.
        RandomSeed = 7;
        const Encoded encoded = Encode(data, protection);
        // The header, then the check bytes or the prefix.
        const std::size_t front = HeaderSize + (encrypted ? EncryptionPrefixSize : ScrambleCheckSize);
        // Cutting at front - 2 keeps the header whole and takes the last two bytes of what follows
        // it. The wrong passphrase differs from the right one in the case of a single letter. The
        // same cut is Damaged for an encrypted stream and Read for a scrambled one.
        const struct {
            const char* name;
            std::string bytes;
            std::string passphrase;
            Failure failure;
        } cases[] = {
            {"Intact", encoded.bytes, "pass", Failure::None},
            {"WrongPassphrase", encoded.bytes, "Pass", Failure::WrongPassphrase},
            {"CutInTheFront", encoded.bytes.substr(0, front - 2), "pass", encrypted ? Failure::Damaged : Failure::Read},
            {"CutInARecord", encoded.bytes.substr(0, encoded.bytes.size() - (encrypted ? 30 : 3)), "pass",
             encrypted ? Failure::Damaged : Failure::Read},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // Size 1 splits the input at every byte and 3 at uneven places; HeaderSize + 1 ends
            // the first piece one byte past the header; 4099 gives larger pieces of no round size.
            for (std::size_t size : {std::size_t {1}, std::size_t {3}, HeaderSize + 1, std::size_t {4099}})
                for (unsigned threads : {1u, 3u}) {
                    SCOPED_TRACE(std::to_string(size) + " " + std::to_string(threads));
                    std::string out;
                    EXPECT_EQ(Decode(encoded, c.bytes, c.passphrase, size, threads, out), c.failure);
                    if (c.failure == Failure::None) {
                        // Compared as a bool so that a mismatch prints the size and not 38000
                        // bytes, many of them binary.
                        EXPECT_TRUE(out == data) << out.size();
                    } else if (c.failure == Failure::WrongPassphrase) {
                        // A wrong passphrase must let nothing out. The cut inputs get no such
                        // check, as records before the cut may already have been written.
                        EXPECT_EQ(out, "");
                    }
                }
        }
    }
}

} // namespace
} // namespace zarn::test
