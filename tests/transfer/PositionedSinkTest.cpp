// A decode written at each piece's offset by the threads that code the
// pieces: the same bytes on any thread count, the first failing piece's
// failure and reason.
#include "transfer/PositionedSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <unistd.h>

#include "codec/Generator.h"
#include "transfer/Clock.h"
#include "platform/Files.h"
#include "transfer/StreamFixture.h"
#include "support/LateFailure.h"
#include "support/TestFiles.h"

namespace zarn::test {
namespace {

// Memory that takes writes at offsets from any thread. The writes from
// `failFrom` on fail, the earlier the offset the later in time, each with the
// next reason of a list.
class PlacedOutput final : public stream::Output {
public:
    bool Write(std::span<const unsigned char>) override
    {
        ordered = true;
        return false;
    }
    bool WritesAt() override { return true; }
    bool WriteAt(std::int64_t offset, std::span<const unsigned char> b) override
    {
        if (offset >= failFrom) {
            FailLate(offset, failFrom, failed, mutex_);
            return false;
        }
        std::lock_guard lock(mutex_);
        const auto end = static_cast<std::size_t>(offset) + b.size();
        if (bytes.size() < end)
            bytes.resize(end);
        std::memcpy(bytes.data() + offset, b.data(), b.size());
        outOfOrder = outOfOrder || offset < last;
        last = offset;
        ++writes;
        return true;
    }
    void WrittenTo(std::int64_t end) override
    {
        risingEnds = risingEnds && end >= writtenTo;
        writtenTo = end;
    }
    const std::string& Name() const override { return name_; }

    std::int64_t failFrom = std::numeric_limits<std::int64_t>::max();
    std::string bytes;
    std::map<std::int64_t, int> failed;  // the reason of each failed write by offset
    int writes = 0;
    bool ordered = false;
    bool outOfOrder = false;
    bool risingEnds = true;
    std::int64_t writtenTo = 0;

private:
    std::mutex mutex_;
    std::int64_t last = 0;
    std::string name_ = "out.bin";
};

class PositionedSinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetClock([] { return DateTime {2026, 12, 22, 10, 30, 44, 12}; });
        RandomSeed = 5;
    }
    void TearDown() override { SetClock({}); }

    static TransferRequest Request(bool compress)
    {
        TransferRequest r;
        r.source = "in.bin";
        r.destination = "out.bin";
        r.compress = compress;
        return r;
    }
    // Decodes `encoded` into `output` on `threads`, keeping the failure's reason.
    Failure Decode(RecordingHost& host, const std::string& encoded, stream::Output& output, unsigned threads)
    {
        MemoryInput memory(encoded);
        stream::ReplayInput input(memory);
        SourceAnalysis kind;
        if (!stream::ProbeStream(input, kind))
            return Failure::Read;
        const Failure failure = stream::DecodeStream(host, Request(true), kind, input, output, threads);
        reason = platform::FailureReason();
        Shown(host, failure, input, output);
        return failure;
    }
    int reason = 0;
    // Text and bytes that do not compress, so that pieces differ in size.
    const std::string data = TextBytes(3 << 20) + RandomBytes(2 << 20, 7) + TextBytes(700001);
};

TEST_F(PositionedSinkTest, PiecesLandInPlaceOnAnyThreadCount)
{
    for (bool compress : {true, false}) {
        RecordingHost encoder;
        const StreamRun encoded = RunStream(encoder, Request(compress), data, false, 3);
        ASSERT_EQ(encoded.outcome, TransferOutcome::Successful);
        for (unsigned threads : {1u, 2u, 8u}) {
            SCOPED_TRACE(testing::Message() << "compress " << compress << ", threads " << threads);
            RecordingHost host;
            PlacedOutput placed;
            ASSERT_EQ(Decode(host, encoded.bytes, placed, threads), Failure::None);
            EXPECT_TRUE(placed.bytes == data);
            EXPECT_FALSE(placed.ordered);
            EXPECT_GT(placed.writes, 4);
            EXPECT_TRUE(placed.risingEnds);
            EXPECT_EQ(placed.writtenTo, static_cast<std::int64_t>(data.size()));

            // A file, its writeback started behind the writes.
            TestDir dir;
            platform::FileHandle file = platform::FileHandle::CreateNew(dir.Path("out.bin"));
            ASSERT_TRUE(file.IsOpen());
            stream::HandleOutput output(file.Get(), "out.bin", true);
            ASSERT_TRUE(output.WritesAt());
            ASSERT_EQ(Decode(host, encoded.bytes, output, threads), Failure::None);
            ASSERT_TRUE(file.Close());
            EXPECT_TRUE(ReadBytes(dir.Path("out.bin")) == data);
        }
    }
}

TEST_F(PositionedSinkTest, TheFirstFailingPieceGivesTheFailureAndItsReason)
{
    alarm(60);
    RecordingHost encoder;
    const StreamRun encoded = RunStream(encoder, Request(true), data, false, 3);
    ASSERT_EQ(encoded.outcome, TransferOutcome::Successful);
    for (unsigned threads : {1u, 8u}) {
        SCOPED_TRACE(threads);
        RecordingHost host;
        PlacedOutput placed;
        placed.failFrom = 1 << 20;
        ASSERT_EQ(Decode(host, encoded.bytes, placed, threads), Failure::Write);
        ASSERT_FALSE(placed.failed.empty());
        EXPECT_EQ(reason, placed.failed.begin()->second);
        EXPECT_EQ(host.CallsStartingWith("Report"), std::vector<std::string> {"ReportWriteError out.bin"});
        EXPECT_EQ(host.openProgress, 0);
    }
    alarm(0);
}

// A pipe, terminal or device takes its bytes in order.
TEST_F(PositionedSinkTest, AnOutputWithoutOffsetsIsWrittenInOrder)
{
    RecordingHost encoder;
    const StreamRun encoded = RunStream(encoder, Request(true), data, false, 3);
    ASSERT_EQ(encoded.outcome, TransferOutcome::Successful);
    RecordingHost host;
    MemoryOutput memory;
    ASSERT_EQ(Decode(host, encoded.bytes, memory, 8), Failure::None);
    EXPECT_TRUE(memory.bytes == data);
}

} // namespace
} // namespace zarn::test
