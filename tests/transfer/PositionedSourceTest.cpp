// An encode that reads a regular file at each piece's offset on the threads
// that code the pieces: the bytes of a read in order on any thread count,
// progress by the bytes read, the first failing piece's failure and reason.
#include "transfer/PositionedSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <unistd.h>

#include "codec/Generator.h"
#include "platform/Files.h"
#include "transfer/Clock.h"
#include "transfer/FixedRandomness.h"
#include "transfer/StreamFixture.h"
#include "support/CheapKdf.h"
#include "support/LateFailure.h"
#include "support/TestFiles.h"

namespace zarn::test {
namespace {

// Memory read in order for the probe, then at offsets from any thread. The
// reads from `failFrom` on fail, the earlier the offset the later in time,
// each with the next reason of a list.
class PlacedInput final : public stream::Input {
public:
    explicit PlacedInput(std::string bytes) : bytes_(std::move(bytes)) {}
    std::int64_t Read(void* buffer, std::size_t count) override
    {
        // The count is clipped to the bytes left, so a read at the end copies nothing and returns
        // 0, the end of the input. Only this method moves at_; ReadAt neither uses nor changes it.
        const std::size_t n = std::min(count, bytes_.size() - at_);
        std::memcpy(buffer, bytes_.data() + at_, n);
        at_ += n;
        return static_cast<std::int64_t>(n);
    }
    std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }
    bool ReadsAt() override { return true; }
    // Successful reads need no lock, because bytes_ does not change after construction and no
    // position is kept. The mutex goes to FailLate together with the map of failed reads, which
    // several threads may fill at once.
    std::int64_t ReadAt(std::int64_t offset, void* buffer, std::size_t count) override
    {
        // The start of the read decides. One that begins below failFrom and runs past it still
        // succeeds in full.
        if (offset >= failFrom) {
            FailLate(offset, failFrom, failed, mutex_);
            return -1;
        }
        // The subtraction is unsigned, so the offset must not lie beyond the size. At exactly the
        // size the result is 0.
        const std::size_t n = std::min(count, bytes_.size() - static_cast<std::size_t>(offset));
        std::memcpy(buffer, bytes_.data() + offset, n);
        return static_cast<std::int64_t>(n);
    }
    const std::string& Name() const override { return name_; }

    // The default is above any real offset, so no read fails until a test lowers it.
    std::int64_t failFrom = std::numeric_limits<std::int64_t>::max();
    std::map<std::int64_t, int> failed;  // the reason of each failed read by offset

private:
    std::mutex mutex_;
    std::string bytes_;
    std::size_t at_ = 0;
    std::string name_ = "in.bin";
};

struct Mode {
    const char* name;
    bool compress;
    bool uuencode;
    Protection protection;  // with a passphrase, unless None
};

const Mode modes[] = {
    {"Compress", true, false, Protection::None},
    {"CompressUuScramble", true, true, Protection::Scramble},
    {"CompressUuEncrypt", true, true, Protection::Encrypt},
    {"Encrypt", false, false, Protection::Encrypt},
};

class PositionedSourceTest : public ::testing::TestWithParam<Mode> {
protected:
    // One fixed time for the compared runs, so that a time written into the output cannot make
    // their bytes differ.
    void SetUp() override { SetClock([] { return DateTime {2026, 12, 22, 10, 30, 44, 12}; }); }
    void TearDown() override { SetClock({}); }

    static TransferRequest Request(const Mode& mode)
    {
        TransferRequest r;
        r.source = "in.bin";
        r.destination = "out.zrn";
        r.compress = mode.compress;
        r.uuencode = mode.uuencode;
        if (mode.protection != Protection::None) {
            r.passphrase = "pieces";
            r.protection = mode.protection;
        }
        return r;
    }
    // Every run draws the same randomness.
    static void SameDraws()
    {
        // Both sources of randomness restart here. Call this directly before an encode: a draw
        // made in between would shift the later ones, and equal input would no longer give equal
        // bytes.
        RandomSeed = 41;
        FixedRandomness::Reset();
    }
    CheapKdf cheapKdf;
    FixedRandomness fixed;
};

// A last piece that is full (and an empty one after it), and one that is not.
const std::size_t Sizes[] = {20 * 9 * 29968, (5 << 20) + 12345};

TEST_P(PositionedSourceTest, AFileReadAtOffsetsGivesTheBytesOfAReadInOrder)
{
    const Mode& mode = GetParam();
    for (const std::size_t size : Sizes) {
        // The second half takes the odd byte: 5255225 bytes split into 2627612 of text and 2627613
        // of random data.
        const std::string data = TextBytes(size / 2) + RandomBytes(size - size / 2, 11);
        SameDraws();
        RecordingHost ordered;
        // One reference run for each size. The runs at all three thread counts are compared with
        // its bytes.
        const StreamRun expected = RunStream(ordered, Request(mode), data, false, 3);
        ASSERT_EQ(expected.outcome, TransferOutcome::Successful);
        TestDir dir;
        const std::string source = dir.Write("in.bin", data);
        for (unsigned threads : {1u, 2u, 8u}) {
            SCOPED_TRACE(testing::Message() << "size " << size << ", threads " << threads);
            platform::FileHandle in = platform::FileHandle::OpenRead(source);
            ASSERT_TRUE(in.IsOpen());
            stream::HandleInput file(in.Get(), "in.bin", static_cast<std::int64_t>(data.size()));
            // The probe and the encode share this wrapper, since the probe already reads from the
            // start of the input that the encode must see whole.
            stream::ReplayInput input(file);
            SourceAnalysis kind;
            ASSERT_TRUE(stream::ProbeStream(input, kind));
            // Without this check an input read in order would also give equal bytes, and the test
            // would pass without a read at an offset.
            ASSERT_TRUE(input.ReadsAt());
            const std::string target = dir.Path("out" + std::to_string(threads) + ".zrn");
            platform::FileHandle out = platform::FileHandle::CreateNew(target);
            ASSERT_TRUE(out.IsOpen());
            stream::HandleOutput output(out.Get(), "out.zrn");
            // Placed after the probe and right before the encode, as for the reference run.
            SameDraws();
            RecordingHost host;
            ASSERT_EQ(stream::EncodeStream(host, Request(mode), kind, input, output, threads), Failure::None);
            ASSERT_TRUE(out.Close());
            EXPECT_TRUE(ReadBytes(target) == expected.bytes);
            // Progress counts bytes of the source, so the full position is the data size in each
            // mode, however long the output is.
            EXPECT_NE(std::find(host.calls.begin(), host.calls.end(), "SetPosition " + std::to_string(data.size())),
                      host.calls.end());
        }
    }
}

TEST_P(PositionedSourceTest, TheFirstFailingPieceGivesTheFailureAndItsReason)
{
    // A deadlock among the threads would hang the test. After 60 seconds SIGALRM ends the process
    // instead; alarm(0) below cancels it.
    alarm(60);
    const Mode& mode = GetParam();
    const std::string data = RandomBytes(6 << 20, 12);
    for (unsigned threads : {1u, 8u}) {
        SCOPED_TRACE(threads);
        PlacedInput placed(data);
        // Reads fail from 2097152 on in 6291456 bytes, so the pieces before that point can still
        // succeed.
        placed.failFrom = 2 << 20;
        stream::ReplayInput input(placed);
        SourceAnalysis kind;
        ASSERT_TRUE(stream::ProbeStream(input, kind));
        MemoryOutput out;
        RecordingHost host;
        SameDraws();
        const Failure failure = stream::EncodeStream(host, Request(mode), kind, input, out, threads);
        // Fetched before anything else runs, because later calls may replace the stored reason.
        const int reason = platform::FailureReason();
        EXPECT_EQ(Shown(host, failure, input, out), TransferOutcome::Failed);
        EXPECT_EQ(failure, Failure::Read);
        ASSERT_FALSE(placed.failed.empty());
        // The map is ordered by offset, so begin() is the lowest failed offset. FailLate makes
        // that one fail last in time, so an encode that kept the first failure to arrive would
        // give another reason.
        EXPECT_EQ(reason, placed.failed.begin()->second);
        // The whole list is compared: several pieces may fail, but one report is shown.
        EXPECT_EQ(host.CallsStartingWith("Report"), std::vector<std::string> {"ReportReadError in.bin"});
        EXPECT_EQ(host.openProgress, 0);
    }
    alarm(0);
}

INSTANTIATE_TEST_SUITE_P(Modes, PositionedSourceTest, ::testing::ValuesIn(modes),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zarn::test
