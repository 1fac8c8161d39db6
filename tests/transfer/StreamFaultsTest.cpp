/*
 * Feeds the streaming engine interrupted, damaged and failing streams and checks the outcome, the
 * message shown and the bytes written, on one thread and on several in most tests. Damaged files
 * are made by encoding good data through RunStream and then patching the bytes at known offsets.
 * Tests that need a special input or output build the chain themselves: a ReplayInput goes first
 * to ProbeStream, whose analysis the encoder or decoder then needs, and Shown turns the returned
 * failure into host calls. The fixture fixes the clock and the generator, both global, and clears
 * the stop request afterwards.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "codec/Encryption.h"
#include "codec/Generator.h"
#include "transfer/Clock.h"
#include "platform/Interrupt.h"
#include "transfer/StreamFixture.h"
#include "support/CheapKdf.h"
#include "support/TestFiles.h"

namespace zarn::test {
namespace {

// An endless source that asks for a stop after `stopAfter` bytes, from another thread.
class EndlessInput final : public stream::Input {
public:
    // Serves as much as is asked for and never reports an end, so a run over it can finish only by
    // noticing the stop. The read that passes the limit still returns its full count.
    std::int64_t Read(void* buffer, std::size_t count) override
    {
        std::memset(buffer, 'x', count);
        served += count;
        // The exchange lets one read alone make the request, though each later read is past the
        // limit too. Joining the thread makes sure the stop has been requested before this read
        // returns.
        if (served > stopAfter && !asked.exchange(true))
            std::thread([] { platform::RequestStop(2); }).join();
        return static_cast<std::int64_t>(count);
    }
    const std::string& Name() const override { return name_; }
    std::size_t served = 0;
    // 8 << 20 is 8388608 bytes, so the stop comes well after the probe, with encoding under way.
    std::size_t stopAfter = 8 << 20;
    std::atomic<bool> asked = false;

private:
    std::string name_ = "endless";
};

class StreamFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed time and seed make the encoded files repeatable.
        SetClock([] { return DateTime {2026, 12, 22, 10, 30, 44, 12}; });
        RandomSeed = 99;
    }
    void TearDown() override
    {
        // The stop request outlives the test that made it; left standing, it could end the runs of
        // later tests.
        platform::ClearStop();
        // An empty function takes the place of the fixed clock.
        SetClock({});
    }
    TransferRequest Request(bool compress, const std::string& passphrase = "")
    {
        TransferRequest r;
        r.source = "in.bin";
        r.destination = "out.zrn";
        r.compress = compress;
        r.passphrase = passphrase;
        return r;
    }
};

TEST_F(StreamFaults, InterruptEndsAnEndlessSourceAsInterrupted)
{
    // If the stop went unnoticed, the encoder would run forever. The alarm then kills the process
    // after 20 seconds, a limit both thread counts share; alarm(0) cancels it at the end.
    alarm(20);
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        // The first pass leaves its stop request standing, which would end the second before its
        // source had asked for anything.
        platform::ClearStop();
        EndlessInput endless;
        stream::ReplayInput input(endless);
        SourceAnalysis kind;
        ASSERT_TRUE(stream::ProbeStream(input, kind));
        MemoryOutput out;
        RecordingHost host;
        const Failure failure = stream::EncodeStream(host, Request(true), kind, input, out, threads);
        // Shown has to come before the checks on the host, because it is what displays a failure.
        // An interruption must display nothing.
        EXPECT_EQ(Shown(host, failure, input, out), TransferOutcome::Interrupted);
        EXPECT_TRUE(host.CallsStartingWith("Report").empty());
        EXPECT_TRUE(host.CallsStartingWith("MessageBox").empty());
        EXPECT_EQ(host.openProgress, 0);
    }
    alarm(0);
}

TEST_F(StreamFaults, BadInputGetsItsMessage)
{
    RecordingHost encoder;
    const std::string data = TextBytes(300000) + RandomBytes(100000);
    StreamRun good = RunStream(encoder, Request(true, "pw"), data, false, 3);
    ASSERT_EQ(good.outcome, TransferOutcome::Successful);

    std::string flipped = good.bytes;
    // XOR with 1 changes the byte whatever its value, so the file is certain to differ.
    flipped[flipped.size() / 2] ^= 0x01;
    std::string cut = good.bytes.substr(0, good.bytes.size() - 3);
    const std::string damaged = "Operation failed.|The file is damaged: its data does not match the check stored in it.";
    // A record whose length word is longer than any written, and one whose data does not decode.
    StreamRun plain = RunStream(encoder, Request(true), data, false, 3);
    ASSERT_EQ(plain.outcome, TransferOutcome::Successful);
    // Patched from the file without a passphrase: there the first record's length word stands
    // unscrambled right behind the header. Two bytes of 0xFF make it 65535.
    std::string oversize = plain.bytes;
    oversize[HeaderSize] = oversize[HeaderSize + 1] = '\xFF';
    std::string undecodable = plain.bytes;
    undecodable[HeaderSize + 2] = '\x09';  // a copy item before the block's start
    undecodable[HeaderSize + 3] = '\x80';
    struct Case {
        const char* name;
        std::string bytes;
        std::string passphrase;
        // Compared as a prefix, so the bare "MessageBox" of FlippedByte accepts a box with any
        // text.
        std::string expected;  // the first report or box
    } cases[] = {
        {"WrongPassphrase", good.bytes, "PW", "MessageBox 0x10 Operation failed.|The Passphrase seems to be wrong."},
        {"CutRecord", cut, "pw", "ReportReadError in.bin"},
        {"OversizeRecord", oversize, "", "MessageBox 0x10 " + damaged},
        {"UndecodableRecord", undecodable, "", "MessageBox 0x10 " + damaged},
        {"FlippedByte", flipped, "pw", "MessageBox"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (unsigned threads : {1u, 5u}) {
            RecordingHost host;
            StreamRun run = RunStream(host, Request(true, c.passphrase), c.bytes, true, threads);
            EXPECT_EQ(run.outcome, TransferOutcome::Failed);
            std::vector<std::string> events = host.Events();
            // Two events come before the one that tells of the failure, so that one is at index 2.
            // The size is asserted first, since a shorter list would be read past its end.
            ASSERT_GE(events.size(), 3u);
            EXPECT_EQ(events[2].substr(0, c.expected.size()), c.expected);
        }
    }
}

// A read that fails after the front, in the first piece of data: a wrong
// passphrase that the check bytes show comes first; otherwise the read error
// does, also before a failing chunk. Nothing of the failed piece is written.
TEST_F(StreamFaults, AFailedReadAfterTheFrontHasItsPlace)
{
    CheapKdf cheapKdf;
    const std::string data = TextBytes(300000) + RandomBytes(200000);
    const std::string wrong = "MessageBox 0x10 Operation failed.|The Passphrase seems to be wrong.";
    const std::string readError = "ReportReadError in.bin";
    const struct {
        Protection protection;
        const char* passphrase;
        std::string expected;
    } cases[] = {
        {Protection::Scramble, "pw", readError},
        {Protection::Scramble, "PW", wrong},
        {Protection::Encrypt, "pw", readError},
        {Protection::Encrypt, "PW", readError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.protection == Protection::Encrypt ? "encrypted " : "scrambled ") + c.passphrase);
        TransferRequest request = Request(true, "pw");
        request.protection = c.protection;
        RecordingHost encoder;
        StreamRun good = RunStream(encoder, request, data, false, 3);
        ASSERT_EQ(good.outcome, TransferOutcome::Successful);
        // Changed only after encoding, so the file is always made under "pw" and the wrong
        // passphrase meets it in decoding.
        request.passphrase = c.passphrase;
        for (unsigned threads : {1u, 4u}) {
            MemoryInput memory(good.bytes, 4096);
            // With full reads of 4096 bytes, 48 of them bring 196608 bytes and the next, which
            // would reach 200704, fails. The encoded file is long enough to get there, as its
            // 200000 bytes of noise do not compress.
            memory.failAt = 200000;
            stream::ReplayInput input(memory);
            SourceAnalysis kind;
            ASSERT_TRUE(stream::ProbeStream(input, kind));
            MemoryOutput out;
            RecordingHost host;
            EXPECT_EQ(Shown(host, stream::DecodeStream(host, request, kind, input, out, threads), input, out),
                      TransferOutcome::Failed);
            const std::vector<std::string> events = host.Events();
            ASSERT_GE(events.size(), 3u);
            EXPECT_EQ(events[2].substr(0, c.expected.size()), c.expected);
            EXPECT_EQ(out.bytes, "");
        }
    }
}

// An encrypted file spoilt anywhere fails with one box and no report.
TEST_F(StreamFaults, SpoiltEncryptedFilesFailWithTheirMessage)
{
    CheapKdf cheapKdf;
    TransferRequest request = Request(false, "right");
    request.protection = Protection::Encrypt;
    RecordingHost encoder;
    // Three whole chunks of 65536 bytes and a last one of 1000, so the cases can spoil a first, a
    // middle and a last chunk.
    StreamRun good = RunStream(encoder, request, RandomBytes(3 * 65536 + 1000, 3), false, 3);
    ASSERT_EQ(good.outcome, TransferOutcome::Successful);
    const std::string intact = good.bytes;
    // Offsets into the encoded file: 144 bytes of header and 49 of prefix put the metadata at 193,
    // and its 529 bytes put the first chunk at 722. A whole chunk takes 65553 bytes, 17 more than
    // its data, so the second starts at 722 + 65553 = 66275.
    constexpr std::size_t Metadata = 144 + 49;
    constexpr std::size_t Chunks = Metadata + 529;
    const std::size_t second = Chunks + 65553;
    auto flipped = [&](std::size_t at) {
        std::string b = intact;
        b[at] = static_cast<char>(b[at] ^ 0x01);
        return b;
    };
    // Overwrites in place. As many bytes go out as come in, so everything behind them keeps its
    // offset.
    auto with = [&](std::size_t at, const std::string& bytes) {
        std::string b = intact;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    const std::string wrong = "MessageBox 0x10 Operation failed.|The Passphrase seems to be wrong.";
    const std::string damaged = "MessageBox 0x10 Operation failed.|The file is damaged: its data does not match";
    const std::string unknown = "MessageBox 0x30 Cannot descramble.|This file is scrambled with an unknown method.";
    // Each row spoils one thing. A changed header or metadata byte gets the same box as a wrong
    // passphrase, while damage in the chunks gets the damage box. CutAtChunkEnd keeps three whole
    // chunks and loses just the last, so a file that ends cleanly between chunks must still be
    // refused.
    struct Case {
        const char* name;
        std::string bytes;
        std::string passphrase;
        std::string box;
    } cases[] = {
        {"WrongPassphrase", intact, "Right", wrong},
        {"FlippedMetadata", flipped(Metadata + 500), "right", wrong},
        {"MetadataRemoved", intact.substr(0, Metadata) + intact.substr(Chunks), "right", wrong},
        {"MetadataTwice", intact.substr(0, Chunks) + intact.substr(Metadata), "right", damaged},
        {"FlippedMessage", flipped(63), "right", wrong},
        {"FlippedFirstChunk", flipped(Chunks + 500), "right", damaged},
        {"FlippedSecondChunk", flipped(second + 7), "right", damaged},
        {"FlippedLastByte", flipped(intact.size() - 1), "right", damaged},
        {"CutInLastChunk", intact.substr(0, intact.size() - 100), "right", damaged},
        {"CutAtChunkEnd", intact.substr(0, Chunks + 3 * 65553), "right", damaged},
        {"CutInPrefix", intact.substr(0, Metadata - 9), "right", damaged},
        {"PrefixAlone", intact.substr(0, Metadata), "right", damaged},
        {"MetadataAlone", intact.substr(0, Chunks), "right", damaged},
        {"BytesAppended", intact + "tail", "right", damaged},
        {"TooManyPasses", with(145, std::string("\x11\0\0\0", 4)), "right", damaged},
        {"TooMuchMemory", with(149, std::string("\x01\0\x10\0", 4)), "right", damaged},
        {"LayoutThree", with(144, "\x03"), "right", unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (unsigned threads : {1u, 4u}) {
            RecordingHost host;
            // Served 4096 bytes at a time, so chunks of 65553 bytes are pieced together from many
            // reads.
            StreamRun run = RunStream(host, Request(false, c.passphrase), c.bytes, true, threads, 4096);
            EXPECT_EQ(run.outcome, TransferOutcome::Failed);
            const std::vector<std::string> boxes = host.CallsStartingWith("MessageBox");
            // Exactly one box, even when several threads may meet the damage.
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].substr(0, c.box.size()), c.box);
            EXPECT_TRUE(host.CallsStartingWith("Report").empty());
            EXPECT_EQ(host.openProgress, 0);
        }
    }
}

// Uncompressed data is checked when the header stores a check, and only then.
TEST_F(StreamFaults, StoredCheckDecidesWhetherPlainDataIsChecked)
{
    RecordingHost encoder;
    const std::string data = TextBytes(700000);
    StreamRun good = RunStream(encoder, Request(false), data, false, 3);
    ASSERT_EQ(good.outcome, TransferOutcome::Successful);
    std::string flipped = good.bytes;
    // The data starts behind the 144 bytes of header, so this is the byte that `expected` changes
    // at 600000.
    flipped[144 + 600000] ^= 0x01;
    std::string unchecked = flipped;
    // The check fills bytes 8 to 15 of the header, and all zeros there mean that none is stored.
    std::fill(unchecked.begin() + 8, unchecked.begin() + 16, '\0');
    std::string expected = data;
    expected[600000] ^= 0x01;
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        RecordingHost checking;
        StreamRun caught = RunStream(checking, Request(false), flipped, true, threads);
        EXPECT_EQ(caught.outcome, TransferOutcome::Failed);
        EXPECT_EQ(checking.CallsStartingWith("MessageBox"),
                  std::vector<std::string> {"MessageBox 0x10 Operation failed.|The file is damaged: its data does "
                                            "not match the check stored in it."});
        RecordingHost older;
        StreamRun passed = RunStream(older, Request(false), unchecked, true, threads);
        EXPECT_EQ(passed.outcome, TransferOutcome::Successful);
        // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both long strings on a
        // mismatch.
        EXPECT_TRUE(passed.bytes == expected);
    }
}

// Without compression the output is longer than the 2 MiB of input, so the limit of 300000 bytes
// is surely hit with much of the data still to come. Other jobs may be under way by then, yet a
// single report may appear.
TEST_F(StreamFaults, FailedWriteIsReportedOnce)
{
    for (unsigned threads : {1u, 6u}) {
        MemoryInput memory(TextBytes(2 << 20));
        stream::ReplayInput input(memory);
        SourceAnalysis kind;
        ASSERT_TRUE(stream::ProbeStream(input, kind));
        MemoryOutput out;
        out.failAt = 300000;
        RecordingHost host;
        const Failure failure = stream::EncodeStream(host, Request(false), kind, input, out, threads);
        EXPECT_EQ(Shown(host, failure, input, out), TransferOutcome::Failed);
        EXPECT_EQ(host.CallsStartingWith("Report"), std::vector<std::string> {"ReportWriteError out.zrn"});
    }
}

// The check is known only once all data has gone through, so the encoder goes back to the header
// to store it. An output that refuses Rewrite keeps the zeros there. That is no failure, and the
// decoder takes such a file without checking it.
TEST_F(StreamFaults, OutputThatCannotGoBackIsLeftUnchecked)
{
    RecordingHost host;
    MemoryInput memory("some data");
    stream::ReplayInput input(memory);
    SourceAnalysis kind;
    ASSERT_TRUE(stream::ProbeStream(input, kind));
    MemoryOutput out;
    out.seekable = false;
    const Failure failure = stream::EncodeStream(host, Request(true), kind, input, out, 2);
    ASSERT_EQ(Shown(host, failure, input, out), TransferOutcome::Successful);
    EXPECT_EQ(out.bytes.substr(8, 8), std::string(8, '\0'));
    RecordingHost decoder;
    StreamRun back = RunStream(decoder, Request(true), out.bytes, true, 2);
    EXPECT_EQ(back.outcome, TransferOutcome::Successful);
    EXPECT_EQ(back.bytes, "some data");
}

} // namespace
} // namespace zarn::test
