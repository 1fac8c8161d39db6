// The dialog's steps overlapped, each reading its input temporary while the
// step before still writes it: the host sees what it sees of one step after
// another, and a failure or a stop amid them leaves nothing behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/PipelineFixture.h"
#include "app/StepLine.h"
#include "platform/Interrupt.h"
#include "support/CheapKdf.h"
#include "support/FaultyFiles.h"
#include "support/ScopedEnv.h"
#include "transfer/Uuencode.h"

namespace zarn::test {
namespace {

using Calls = std::vector<std::string>;

// A stop the user asks for in the dialog (no signal's number).
constexpr int UserStop = 0x10000;

// One way through the steps: the boxes ticked, and the size of the data before any encoding. For
// the parameterised test `what` is also the test's name, so it may hold only letters, digits and
// underscores.
struct Shape {
    const char* what;
    bool compress;
    bool scramble;
    bool uuencode;
    bool uuencodedSource;
    std::size_t size;
};

// Temporaries on a disk of the test's own, sealed, as under a TMPDIR.
class OverlappedSteps : public PipelineTest {
protected:
    // The order of these two members matters: MakeFolder needs the base class's `dir`, which is
    // built before them, and `tmpdir` is built from the text of `temporaries`.
    std::string temporaries = MakeFolder();
    ScopedEnv tmpdir {"TMPDIR", temporaries.c_str()};

    std::string MakeFolder()
    {
        std::filesystem::create_directory(dir.Path("tmp"));
        return dir.Path("tmp");
    }
    // The overlap threshold and a stop request live outside the fixture, so they are put back
    // here, where a failed ASSERT cannot skip it. Left set, they would reach into the next test.
    void TearDown() override
    {
        SetOverlapFrom(0);
        platform::ClearStop();
        PipelineTest::TearDown();
    }
    // Serves encoding and decoding alike. The probe comes first, as when a source is chosen in the
    // dialog, because the run relies on what it leaves in `h.Source`. An empty passphrase is what
    // leaves the data unscrambled. Consent is given beforehand since several tests write the same
    // destination twice.
    void Fill(PipelineHost& h, const std::string& source, const std::string& destination, const Shape& s)
    {
        h.ProbeSource(source);
        h.texts[item::SourceName] = source;
        h.texts[item::DestinationName] = destination;
        h.texts[item::Passphrase] = s.scramble ? "pw" : "";
        h.texts[item::Message] = "a message";
        h.checks[item::Compress] = s.compress ? 1 : 0;
        h.checks[item::Uuencode] = s.uuencode ? 1 : 0;
        h.OverwriteConsent = true;
        h.answers = {IDYES};
    }
    // Half text and half random bytes, so that compression meets both data that shrinks and data
    // that does not. The second half is reckoned as the remainder to keep odd sizes exact: 3000017
    // gives 1500008 and 1500009.
    std::string Source(const Shape& s)
    {
        const std::string data = TextBytes(s.size / 2) + RandomBytes(s.size - s.size / 2);
        std::string source = dir.Write("data.txt", data);
        if (s.uuencodedSource) {
            RecordingHost encoder;
            EXPECT_TRUE(UuEncodeFile(encoder, source, dir.Path("data.uue"), "data.txt"));
            source = dir.Path("data.uue");
        }
        return source;
    }

    // What a round trip leaves to compare: the calls each host saw, in order, and the bytes of
    // both results.
    struct Run {
        Calls encoding;
        Calls decoding;
        std::string encoded;
        std::string decoded;
    };
    // Encodes and decodes back, with the steps overlapped from `overlapFrom` bytes on.
    Run EncodeAndDecode(const Shape& s, std::int64_t overlapFrom)
    {
        SetOverlapFrom(overlapFrom);
        // Set before the source is made and the encoder runs, so that whatever draws on it comes
        // out the same in both runs. Otherwise the encoded files could not be compared byte for
        // byte.
        RandomSeed = 12345;
        Run run;
        PipelineHost encoder;
        Fill(encoder, Source(s), dir.Path("out.zrn"), s);
        encoder.EncodeSource();
        run.encoding = encoder.calls;
        run.encoded = ReadBytes(dir.Path("out.zrn"));
        // The encoder is still alive here, so the run itself must have removed its temporaries,
        // not the host's destructor.
        EXPECT_TRUE(TempFilesLeft().empty());
        PipelineHost decoder;
        Fill(decoder, dir.Path("out.zrn"), dir.Path("back"), s);
        decoder.DecodeSource();
        run.decoding = decoder.calls;
        run.decoded = ReadBytes(dir.Path("back"));
        EXPECT_TRUE(TempFilesLeft().empty());
        return run;
    }
};

// Adds the parameter to the fixture in a class of its own, so the tests on OverlappedSteps run
// once and not once for each shape.
class OverlappedShapes : public OverlappedSteps, public ::testing::WithParamInterface<Shape> {};

TEST_P(OverlappedShapes, MakeTheCallsAndBytesOfOneStepAfterAnother)
{
    // A threshold of -1 keeps the steps one after another and gives the yardstick; 1 overlaps them
    // from the first byte on.
    const Run one = EncodeAndDecode(GetParam(), -1);
    const Run overlapped = EncodeAndDecode(GetParam(), 1);
    EXPECT_EQ(overlapped.encoding, one.encoding);
    EXPECT_EQ(overlapped.decoding, one.decoding);
    EXPECT_EQ(overlapped.encoded, one.encoded);
    EXPECT_EQ(overlapped.decoded, one.decoded);
    // Two runs that failed alike would also compare equal; this last call shows that the decoding
    // went through to its end.
    EXPECT_EQ(one.decoding.back(), "UpdateButtons");
}

// Sizes around whole uuencoded lines, and pieces enough to overlap.
INSTANTIATE_TEST_SUITE_P(
    Shapes, OverlappedShapes,
    ::testing::Values(Shape {"everything", true, true, true, false, 3'000'017},
                      Shape {"everything_from_uuencoded", true, true, true, true, 2'000'003},
                      Shape {"compressed", true, false, false, false, 3'000'000},
                      Shape {"scrambled", false, true, false, false, 2'500'001},
                      Shape {"scrambled_uuencoded", false, true, true, false, 2'000'000},
                      Shape {"header_uuencoded", false, false, true, false, 1'000'001},
                      Shape {"scrambled_uuencoded_from_uuencoded", false, true, true, true, 1'500'000},
                      Shape {"one_byte", false, true, true, false, 1},
                      Shape {"short_line", false, true, true, false, 44 - 3},
                      Shape {"whole_line", false, true, true, false, 45 * 7 - 2}),
    [](const auto& info) { return std::string(info.param.what); });

// Encryption's chunks have random nonces: the calls are the same, the data comes back.
TEST_F(OverlappedSteps, EncryptedRunsMakeTheCallsOfOneStepAfterAnother)
{
    CheapKdf cheapKdf;
    const Shape s {"encrypted", true, true, true, false, 2'000'011};
    const std::string source = Source(s);
    // Gives both call lists as a pair, so one comparison covers encoding and decoding. The encoded
    // bytes are not compared between the runs; the decoded data is held against the source
    // instead.
    auto run = [&](std::int64_t overlapFrom) {
        SetOverlapFrom(overlapFrom);
        RandomSeed = 12345;
        PipelineHost encoder;
        Fill(encoder, source, dir.Path("out.zrn"), s);
        // Shape has no field for encryption, so the box is ticked after Fill. The decoder is given
        // only the passphrase and must learn the method from the file.
        encoder.checks[item::Encrypt] = 1;
        encoder.EncodeSource();
        PipelineHost decoder;
        Fill(decoder, dir.Path("out.zrn"), dir.Path("back"), s);
        decoder.DecodeSource();
        EXPECT_EQ(ReadBytes(dir.Path("back")), ReadBytes(source));
        EXPECT_TRUE(TempFilesLeft().empty());
        return std::pair(encoder.calls, decoder.calls);
    };
    const auto one = run(-1);
    EXPECT_EQ(run(1), one);
    EXPECT_EQ(one.second.back(), "UpdateButtons");
}

// The destination fails while the steps before it still write.
TEST_F(OverlappedSteps, ALaterStepFailingShowsItsReportAfterTheBoxesBeforeIt)
{
    const Shape s {"everything", true, true, true, false, 3'000'017};
    auto encode = [&](std::int64_t overlapFrom) {
        SetOverlapFrom(overlapFrom);
        RandomSeed = 12345;
        PipelineHost h;
        // The folder "missing" does not exist, so the destination cannot be created although the
        // steps before it succeed.
        Fill(h, Source(s), dir.Path("missing/out.zrn"), s);
        h.EncodeSource();
        EXPECT_EQ(h.texts[item::Outcome], "Operation failed.");
        // Counts the boxes still open: a failure must close those of the earlier steps as well.
        EXPECT_EQ(h.openProgress, 0);
        EXPECT_TRUE(TempFilesLeft().empty());
        return h.calls;
    };
    const Calls one = encode(-1);
    EXPECT_EQ(encode(1), one);
    EXPECT_FALSE(Exists(dir.Path("missing")));
}

// The destination, written as the decompressed data comes, replaces nothing
// when the data does not match the check in the header.
TEST_F(OverlappedSteps, AMismatchedCheckKeepsTheOldDestination)
{
    const Shape s {"compressed", true, false, false, false, 3'000'000};
    PipelineHost encoder;
    Fill(encoder, Source(s), dir.Path("out.zrn"), s);
    encoder.EncodeSource();
    std::string encoded = ReadBytes(dir.Path("out.zrn"));
    // Six bytes of signature and two method bytes come first, so the check starts at offset 8:
    // "CRC1" in bytes 8 to 11, then the CRC-32, low byte first, from 12. Without the mark, the
    // flip below would damage something else.
    ASSERT_EQ(encoded.compare(8, 4, "CRC1"), 0);
    // One bit of the stored CRC changes while header and data stay readable, so decoding runs
    // through and fails only when the sums are compared.
    encoded[12] = static_cast<char>(encoded[12] ^ 1);
    dir.Write("out.zrn", encoded);
    auto decode = [&](std::int64_t overlapFrom) {
        SetOverlapFrom(overlapFrom);
        // Written afresh for each run; with the consent Fill gives, only the failure can keep
        // "old" in place.
        dir.Write("back", "old");
        PipelineHost h;
        Fill(h, dir.Path("out.zrn"), dir.Path("back"), s);
        h.DecodeSource();
        EXPECT_EQ(h.texts[item::Outcome], "Operation failed.");
        EXPECT_EQ(ReadBytes(dir.Path("back")), "old");
        EXPECT_TRUE(TempFilesLeft().empty());
        return h.calls;
    };
    const Calls one = decode(-1);
    EXPECT_EQ(decode(1), one);
    // A failed run ends with the outcome text, not with UpdateButtons as a successful one does.
    EXPECT_EQ(one.back(), "SetItemTextFromResource 115 2009");
}

// A failure anywhere amid the steps: one report, nothing left behind.
TEST_F(OverlappedSteps, AFailureAmidThemEndsTheRunWithOneReport)
{
    const Shape s {"everything", true, true, true, false, 3'000'017};
    const std::string source = Source(s);
    // The counts put the fault at the very first access to a temporary and at points further into
    // the run, for writing and reading in turn.
    for (const FileOp op : {FileOp::Write, FileOp::Read})
        for (const int nth : {1, 40, 100, 200}) {
            SCOPED_TRACE(testing::Message() << (op == FileOp::Write ? "write " : "read ") << nth);
            SetOverlapFrom(1);
            PipelineHost h;
            Fill(h, source, dir.Path("out.zrn"), s);
            // Set up after Fill, so that the probe's own file accesses do not count towards `nth`.
            FaultyFiles files;
            files.Fail(op, nth, ".TMP");
            h.EncodeSource();
            // If the run made fewer accesses than `nth`, the fault never struck and the checks
            // below would prove nothing.
            ASSERT_GE(files.Count(op, ".TMP"), nth);
            EXPECT_EQ(h.texts[item::Outcome], "Operation failed.");
            EXPECT_EQ(h.CallsStartingWith("Report").size(), 1u);
            EXPECT_EQ(h.openProgress, 0);
            EXPECT_FALSE(Exists(dir.Path("out.zrn")));
            EXPECT_TRUE(TempFilesLeft().empty());
        }
}

TEST_F(OverlappedSteps, AStopAmidThemLeavesNoTemporaryAndNoDestination)
{
    const Shape s {"everything", true, true, true, false, 3'000'017};
    const std::string source = Source(s);
    // A stop from the dialog and one from a terminating signal must end the run in the same way.
    for (const int signal : {UserStop, platform::TerminateSignal})
        for (const int nth : {5, 80}) {
            SCOPED_TRACE(testing::Message() << "signal " << signal << " at write " << nth);
            SetOverlapFrom(1);
            PipelineHost h;
            Fill(h, source, dir.Path("out.zrn"), s);
            FaultyFiles files;
            // Asking from inside the nth write to a temporary places the stop at a set point of
            // the run, which a timer could not do.
            files.Before(FileOp::Write, nth, ".TMP", [signal] { platform::RequestStop(signal); });
            h.EncodeSource();
            // Cleared at once, since a request left standing would also stop the next round before
            // its own write is reached.
            platform::ClearStop();
            EXPECT_EQ(h.texts[item::Outcome], "Operation stopped.");
            // A stop is the user's wish and no failure, so nothing is reported.
            EXPECT_TRUE(h.CallsStartingWith("Report").empty());
            EXPECT_EQ(h.openProgress, 0);
            EXPECT_FALSE(Exists(dir.Path("out.zrn")));
            EXPECT_TRUE(TempFilesLeft().empty());
        }
}

} // namespace
} // namespace zarn::test
