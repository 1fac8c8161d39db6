/*
 * Checks how whole files are turned into a compressed stream and back. The stream is a plain
 * sequence of records, each a two-byte length and one block from CompressBlock, with no header or
 * end mark. Expected streams are either spelled out byte by byte or built by StreamOf, and the
 * results are read back from a fresh directory. RecordingHost keeps the progress calls and reports
 * as strings, while FaultyFiles notes the sizes of writes and makes a chosen file operation fail.
 */
#include "transfer/CompressSteps.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "codec/BlockCodec.h"
#include "codec/Constants.h"
#include "codec/Crc32.h"
#include "transfer/StepRunner.h"
#include "support/FaultyFiles.h"
#include "support/Recording.h"
#include "support/TestFiles.h"

namespace zarn::test {
namespace {

using Calls = std::vector<std::string>;

// The length word of a record, low byte first: Word(35) is 23 00 in hex. c must fit in 16 bits.
std::string Word(std::size_t c) { return {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)}; }

// The stream CompressFile makes of `data`, built from CompressBlock directly.
std::string StreamOf(const std::string& data)
{
    std::string stream;
    // Each chunk is compressed on its own, so the stream of the first chunk alone is also the
    // start of the whole stream. Empty data gives an empty stream.
    for (std::size_t at = 0; at < data.size(); at += ChunkSize) {
        std::string chunk = data.substr(at, ChunkSize);
        std::vector<std::uint8_t> out(BufferSize);
        std::size_t c = CompressBlock({reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size()}, out);
        stream += Word(c) + std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(c));
    }
    return stream;
}

// These streams are written out by hand instead of taken from StreamOf, so a change in
// CompressBlock's output shows here even if both directions still agree with each other.
TEST(CompressedStream, GoldenStreams)
{
    // The tag, then the item word 0xFF00: eight items, all of them runs. The explicit length keeps
    // the zero byte, which would otherwise end the string.
    std::string block35 = std::string("\x09\xFF\x00", 3);
    // Seven runs of the greatest length: 0x0FEF + 16 = 4095 bytes each. The "e" is a separate
    // literal because, as a hex digit, it would be taken into the escape before it.
    for (int i = 0; i < 7; ++i)
        block35 += std::string("\x00\x0F\xEF", 3) + "e";
    // The rest of the chunk: 29968 - 7 * 4095 = 1303 bytes, and 1303 - 16 = 0x0507. The block is 3
    // + 8 * 4 = 35 bytes long.
    block35 += std::string("\x00\x05\x07", 3) + "e";
    // One byte more than a chunk, so a second record must hold just that byte: length 2, the tag
    // "w" and the byte itself.
    std::string random = RandomBytes(ChunkSize + 1);
    struct Case {
        const char* name;
        std::string source;
        std::string stream;
    };
    const std::vector<Case> cases = {
        {"Empty", "", ""},
        {"OneByte", "A", std::string("\x02\x00", 2) + "wA"},
        {"ChunkOfEqualBytes", std::string(ChunkSize, 'e'), Word(35) + block35},
        {"SecondRecordOfOneByte", random,
         Word(ChunkSize + 1) + "w" + random.substr(0, ChunkSize) + Word(2) + "w" + random.substr(ChunkSize)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDir dir;
        RecordingHost host;
        ASSERT_TRUE(CompressFile(host, dir.Write("plain", c.source), dir.Path("packed")));
        EXPECT_EQ(ReadBytes(dir.Path("packed")), c.stream);
        ASSERT_TRUE(DecompressFile(host, dir.Path("packed"), dir.Path("back")));
        EXPECT_EQ(ReadBytes(dir.Path("back")), c.source);
        EXPECT_EQ(host.CallsStartingWith("Report"), Calls {});
        EXPECT_EQ(host.openProgress, 0);
    }
}

TEST(CompressedStream, BothWaysGiveTheCrcOfThePlainBytes)
{
    // The longest size makes 71 chunks, the last of 5 bytes, so seven threads have many chunks to
    // put back in order. The shorter sizes are prefixes of the same text.
    const std::string text = TextBytes(70 * ChunkSize + 5);
    for (std::size_t size : {std::size_t {0}, std::size_t {1}, ChunkSize, text.size()}) {
        const std::string data = text.substr(0, size);
        const std::uint32_t expected = UpdateCrc32(0, {reinterpret_cast<const std::uint8_t*>(data.data()), size});
        for (unsigned threads : {1u, 7u}) {
            SCOPED_TRACE(std::to_string(size) + " bytes, threads " + std::to_string(threads));
            TestDir dir;
            RecordingHost host;
            SetStepThreads(threads);
            // Starting from the wrong value makes a CRC that was never filled in fail the
            // comparison.
            std::uint32_t compressed = ~expected;
            std::uint32_t decompressed = ~expected;
            const bool ok = CompressFile(host, dir.Write("plain", data), dir.Path("packed"), compressed) &&
                            DecompressFile(host, dir.Path("packed"), dir.Path("back"), decompressed);
            // Comes before ASSERT_TRUE, which leaves the test on failure and would carry the
            // thread count over into later tests.
            SetStepThreads(0);
            ASSERT_TRUE(ok);
            EXPECT_EQ(compressed, expected);
            EXPECT_EQ(decompressed, expected);
        }
    }
}

TEST(CompressedStream, ProgressCountsSourceBytesThenStreamBytes)
{
    TestDir dir;
    // Three records: two full chunks and one byte, 59937 bytes in all.
    std::string data = TextBytes(2 * ChunkSize + 1);
    std::string stream = StreamOf(data);
    // The casts keep bytes of 0x80 and above from being sign-extended where char is signed. The
    // second length word lies at first + 2, after the first word and its block.
    std::size_t first = static_cast<unsigned char>(stream[0]) | static_cast<unsigned char>(stream[1]) << 8;
    std::size_t second = static_cast<unsigned char>(stream[first + 2]) |
                         static_cast<unsigned char>(stream[first + 3]) << 8;
    RecordingHost host;
    // No fault is set here; the object only notes the sizes of the writes.
    FaultyFiles files;
    ASSERT_TRUE(CompressFile(host, dir.Write("in.bin", data), dir.Path("packed")));
    EXPECT_EQ(ReadBytes(dir.Path("packed")), stream);
    EXPECT_EQ(host.calls, (Calls {"OpenProgress 2002", "SetTotal 59937", "SetPosition 29968", "SetPosition 59936",
                                  "SetPosition 59937", "CloseProgress"}));
    // The length word and the block are written separately. The last pair is the word and the
    // two-byte record of the single byte.
    EXPECT_EQ(files.WriteSizes("packed"), (std::vector<std::size_t> {2, first, 2, second, 2, 2}));

    host.calls.clear();
    ASSERT_TRUE(DecompressFile(host, dir.Path("packed"), dir.Path("out.bin")));
    EXPECT_EQ(ReadBytes(dir.Path("out.bin")), data);
    // Positions count the length words too: after two records that is first + second + 4, and the
    // last record adds 2 + 2.
    EXPECT_EQ(host.calls, (Calls {"OpenProgress 2007", "SetTotal " + std::to_string(stream.size()),
                                  "SetPosition " + std::to_string(first + 2),
                                  "SetPosition " + std::to_string(first + second + 4),
                                  "SetPosition " + std::to_string(stream.size()), "CloseProgress"}));
    EXPECT_EQ(files.WriteSizes("out.bin"), (std::vector<std::size_t> {ChunkSize, ChunkSize, 1}));
}

TEST(CompressedStream, RoundTripsAtFramingSizesAndOnRealFiles)
{
    TestDir dir;
    std::vector<std::pair<std::string, std::string>> sources;
    // Sizes just below, at and above one chunk, and exactly two chunks, where no empty third
    // record may appear.
    for (std::size_t n : {0u, 1u, 2u, 29967u, 29968u, 29969u, 2u * 29968u}) {
        sources.emplace_back("text " + std::to_string(n), TextBytes(n));
        sources.emplace_back("random " + std::to_string(n), RandomBytes(n, 5));
    }
    // The first path is the running test program itself, a large binary file.
    for (const char* path : {"/proc/self/exe", ZARN_SOURCE_DIR "/codec/BlockCodec.cpp"})
        sources.emplace_back(path, ReadBytes(path));
    for (const auto& [name, data] : sources) {
        SCOPED_TRACE(name);
        RecordingHost host;
        // The three names are used again in every round, so an output must fully replace the one
        // before; a tail left from a longer file would fail the comparison.
        ASSERT_TRUE(CompressFile(host, dir.Write("in", data), dir.Path("packed")));
        ASSERT_TRUE(DecompressFile(host, dir.Path("packed"), dir.Path("out")));
        EXPECT_EQ(ReadBytes(dir.Path("out")), data);
        EXPECT_EQ(host.calls.back(), "CloseProgress");
    }
}

// Covers records that CompressFile has no need to write but that still fit the buffers. The final
// position must reach the end of the stream, so records that yield no bytes are counted as well.
TEST(CompressedStream, ForeignRecordsThatFitAreDecoded)
{
    // With its tag this makes a record of exactly BufferSize bytes, the longest one accepted. One
    // byte more is refused in OversizeLengthWord below.
    const std::string stored(BufferSize - 1, 's');
    struct Case {
        const char* name;
        std::string stream;
        std::string restored;
    };
    const std::vector<Case> cases = {
        {"EmptyRecordsPassedOver", Word(0) + Word(2) + "wA" + Word(0), "A"},
        {"LongestRecord", Word(BufferSize) + "w" + stored, stored},
        {"RecordOfTagAlone", Word(1) + "\x09" + Word(2) + "wB", "B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDir dir;
        RecordingHost host;
        ASSERT_TRUE(DecompressFile(host, dir.Write("in.zrn", c.stream), dir.Path("out")));
        EXPECT_EQ(ReadBytes(dir.Path("out")), c.restored);
        EXPECT_EQ(host.CallsStartingWith("SetPosition").back(), "SetPosition " + std::to_string(c.stream.size()));
    }
}

TEST(CompressedStream, DamagedStreamsEndWithOneReport)
{
    const std::string data = TextBytes(ChunkSize + 500);
    const std::string good = StreamOf(data);
    // Put in front of a bad record, it shows that whole records before the damage are still
    // written and that nothing of the bad one is.
    const std::string firstRecord = StreamOf(data.substr(0, ChunkSize));
    const std::string firstChunk = data.substr(0, ChunkSize);
    // Each run is 0x0FFF + 16 = 4111 bytes, so the eight would unpack to 32888.
    std::string runs = std::string("\x09\xFF\x00", 3);
    for (int i = 0; i < 8; ++i)
        runs += std::string("\x00\x0F\xFF", 3) + "r";  // 8 x 4111 bytes: more than a buffer
    struct Case {
        const char* name;
        std::string stream;
        std::string left;  // what the destination holds afterwards
        bool cut;          // a read error; damage otherwise
    };
    // A stream that ends inside a record or a length word is a read error; one whose bytes are all
    // there but make no sense is damage. OversizeLengthWord supplies all the bytes it announces,
    // so only the length can be at fault. CopyBeforeStart holds the item 0x0013, distance 1 and
    // length 6, at the start of its block: a copy may not reach back into the record before.
    // CutItem has only one byte of a copy.
    const std::vector<Case> cases = {
        {"CutRecord", good.substr(0, good.size() - 1), firstChunk, true},
        {"StrayByte", good + "x", data, true},
        {"OversizeLengthWord", firstRecord + Word(BufferSize + 1) + std::string(BufferSize + 1, 'w'), firstChunk,
         false},
        {"CopyBeforeStart", firstRecord + Word(5) + std::string("\x09\x80\x00\x00\x13", 5), firstChunk, false},
        {"CutItem", firstRecord + Word(4) + std::string("\x09\x80\x00\x00", 4), firstChunk, false},
        {"MoreThanABuffer", firstRecord + Word(runs.size()) + runs, firstChunk, false},
    };
    const std::string damaged =
        "MessageBox 0x10 Operation failed.|The file is damaged: its data does not match the check stored in it.";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDir dir;
        std::string in = dir.Write("in.zrn", c.stream);
        RecordingHost host;
        EXPECT_FALSE(DecompressFile(host, in, dir.Path("out")));
        // A read error names the stream file, while damage is told in a message box without a
        // name.
        const std::string report = c.cut ? "ReportReadError " + in : damaged;
        // Events leaves out the totals and positions, which differ between the cases.
        EXPECT_EQ(host.Events(), (Calls {"OpenProgress 2007", report, "CloseProgress"}));
        EXPECT_EQ(ReadBytes(dir.Path("out")), c.left);
    }
}

struct FaultCase {
    // Becomes the end of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    bool compress;
    FileOp op;
    // Which call of `op` on `file` is hit, counted from 1.
    int nth;
    const char* file;
    // What the call gives back instead: -1 is a failure, 0 on a read is an early end of file, and
    // a positive count on a write is a short write.
    std::int64_t result;
    const char* report;  // the report, naming `file`
    std::size_t left;    // bytes the destination holds afterwards
    bool created;        // whether the destination exists afterwards
};

class StreamFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(StreamFault, ReportsTheFileConcernedOnce)
{
    const FaultCase& c = GetParam();
    TestDir dir;
    std::string data = RandomBytes(2 * ChunkSize + 10);  // stored records of ChunkSize + 1 bytes
    // For decompression the input is a sound stream of the same data, so the only trouble is the
    // fault set below.
    std::string in = dir.Write("in.bin", c.compress ? data : StreamOf(data));
    RecordingHost host;
    FaultyFiles files;
    files.Fail(c.op, c.nth, c.file, c.result);
    bool ok = c.compress ? CompressFile(host, in, dir.Path("out.bin")) : DecompressFile(host, in, dir.Path("out.bin"));
    EXPECT_FALSE(ok);
    EXPECT_EQ(host.CallsStartingWith("Report"), (Calls {std::string(c.report) + " " + dir.Path(c.file)}));
    EXPECT_EQ(host.calls.back(), "CloseProgress");
    EXPECT_EQ(host.openProgress, 0);
    EXPECT_EQ(Exists(dir.Path("out.bin")), c.created);
    // ReadBytes gives "" for a missing file as well, which is why existence is checked separately
    // above.
    EXPECT_EQ(ReadBytes(dir.Path("out.bin")).size(), c.left);
}

constexpr std::size_t Record = ChunkSize + 3;  // a stored record with its length word

// Compression reads once per chunk and writes twice per record, so write 3 is the second length
// word; one byte of it leaves Record + 1. Decompression reads twice per record and writes once, so
// read 3 is the second length word and one chunk is already out. In the open cases no destination
// exists, because the source is opened first.
INSTANTIATE_TEST_SUITE_P(
    Faults, StreamFault,
    ::testing::Values(
        FaultCase {"CompressOpen", true, FileOp::OpenRead, 1, "in.bin", -1, "ReportOpenReadError", 0, false},
        FaultCase {"CompressCreate", true, FileOp::Create, 1, "out.bin", -1, "ReportCreateError", 0, false},
        FaultCase {"CompressRead", true, FileOp::Read, 2, "in.bin", -1, "ReportReadError", Record, true},
        FaultCase {"CompressShrunk", true, FileOp::Read, 3, "in.bin", 0, "ReportReadError", 2 * Record, true},
        FaultCase {"CompressLengthWrite", true, FileOp::Write, 3, "out.bin", 1, "ReportWriteError", Record + 1, true},
        FaultCase {"CompressBlockWrite", true, FileOp::Write, 2, "out.bin", -1, "ReportWriteError", 2, true},
        FaultCase {"DecompressOpen", false, FileOp::OpenRead, 1, "in.bin", -1, "ReportOpenReadError", 0, false},
        FaultCase {"DecompressCreate", false, FileOp::Create, 1, "out.bin", -1, "ReportCreateError", 0, false},
        FaultCase {"DecompressLengthRead", false, FileOp::Read, 3, "in.bin", -1, "ReportReadError", ChunkSize, true},
        FaultCase {"DecompressBlockRead", false, FileOp::Read, 2, "in.bin", -1, "ReportReadError", 0, true},
        FaultCase {"DecompressWrite", false, FileOp::Write, 2, "out.bin", -1, "ReportWriteError", ChunkSize, true},
        FaultCase {"DecompressShortWrite", false, FileOp::Write, 1, "out.bin", 100, "ReportWriteError", 100, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Opening /dev/full works but each write to it fails for lack of space, so this error comes from
// the system and not from FaultyFiles. It must be reported once.
TEST(CompressedStream, FullDiskIsAWriteError)
{
    TestDir dir;
    std::string in = dir.Write("in.bin", RandomBytes(1000));
    RecordingHost host;
    EXPECT_FALSE(CompressFile(host, in, "/dev/full"));
    EXPECT_EQ(host.CallsStartingWith("Report"), (Calls {"ReportWriteError /dev/full"}));
}

} // namespace
} // namespace zarn::test
