// The steps give the same bytes, host calls, file calls and generator state
// at every thread count, on paths that succeed and on every kind of failure.
#include <gtest/gtest.h>

#include <functional>

#include "codec/Constants.h"
#include "codec/Generator.h"
#include "transfer/CompressSteps.h"
#include "transfer/CopyErase.h"
#include "transfer/HeaderSteps.h"
#include "transfer/Scrambler.h"
#include "transfer/StepRunner.h"
#include "transfer/Uuencode.h"
#include "support/FaultyFiles.h"
#include "support/Recording.h"
#include "support/TestFiles.h"

namespace zarn::test {
namespace {

enum class Step { Compress, Decompress, Scramble, Descramble, UuEncode, Copy, AddHeader, StripHeader };

// The traces of one run. All of them must match at every thread count, except `reads`, which the
// test compares only where it is determined.
struct StepRun {
    bool ok = false;
    std::vector<std::string> calls;
    std::string written;
    std::vector<std::size_t> writes;
    int reads = 0;
    std::uint32_t seed = 0;
};

// Several jobs of every step: text and random bytes, and a short last piece.
const std::string& Data()
{
    // Built once, so the source of a run and the bytes expected back from it are the same string.
    // It holds 20 chunks of text, then 21 chunks and 123 bytes of noise: 41 whole chunks and a
    // short rest.
    static const std::string data = TextBytes(20 * ChunkSize) + RandomBytes(21 * ChunkSize + 123, 9);
    return data;
}

// Runs one step with at most one planted fault. `nth` counts from 1, and 0 plants nothing, in
// which case `op` and `result` are not used.
StepRun RunStep(const TestDir& dir, Step step, const std::string& source, unsigned threads, FileOp op, int nth,
                std::int64_t result)
{
    // Both names stay the same from run to run within a directory. Reports carry the full path,
    // and the recorded calls are compared whole, so a changing name would look like a difference
    // between thread counts.
    const std::string in = dir.Write("in.bin", source);
    const std::string out = dir.Path("out.bin");
    RecordingHost host;
    SetStepThreads(threads);
    // The generator state is global. Without the same start in each run, what Scramble draws, and
    // so what it writes, would differ between the runs compared.
    RandomSeed = 0x5EED;
    StepRun run;
    {
        // The block bounds the life of FaultyFiles: writing the source comes before it and reading
        // the result back comes after it, so neither is counted or hit by the fault.
        FaultyFiles files;
        if (nth > 0)
            files.Fail(op, nth, op == FileOp::Read ? "in.bin" : "out.bin", result);
        std::uint16_t salt = 0;
        switch (step) {
        case Step::Compress: run.ok = CompressFile(host, in, out); break;
        case Step::Decompress: run.ok = DecompressFile(host, in, out); break;
        case Step::Scramble: run.ok = ScrambleFile(host, in, out, "pass", salt); break;
        case Step::Descramble: run.ok = DescrambleFile(host, in, out, "pass", 4711); break;
        case Step::UuEncode: run.ok = UuEncodeFile(host, in, out, "name"); break;
        case Step::Copy: run.ok = CopyFile(host, in, out); break;
        case Step::AddHeader: run.ok = AddHeader(host, in, out, ZarnHeader {}); break;
        case Step::StripHeader: run.ok = StripHeader(host, in, out); break;
        }
        // Taken here because `files` is gone after the block.
        run.writes = files.WriteSizes("out.bin");
        run.reads = files.Count(FileOp::Read, "in.bin");
    }
    // The thread count is a global setting too, so it does not stay behind for code that runs
    // later, such as Compressed().
    SetStepThreads(0);
    run.calls = host.calls;
    run.written = ReadBytes(out);
    run.seed = RandomSeed;
    EXPECT_EQ(host.openProgress, 0);
    return run;
}

std::string Compressed(const std::string& data)
{
    // A directory of its own, since callers also keep a file named in.bin in theirs.
    TestDir dir;
    RecordingHost host;
    EXPECT_TRUE(CompressFile(host, dir.Write("in.bin", data), dir.Path("out")));
    return ReadBytes(dir.Path("out"));
}

// The scrambled file of Data() under "pass" and salt 4711, made by descrambling: XOR undoes itself.
std::string ScrambledForSalt()
{
    TestDir dir;
    RecordingHost host;
    // The check bytes that match are the first draws.
    Scrambler s = Scrambler::ForSalt(PassphraseKey("pass"), 4711);
    // The draws below go through the global generator, so its state is set aside, replaced by the
    // scrambler's, and put back once the check bytes are made.
    const std::uint32_t kept = RandomSeed;
    RandomSeed = s.State();
    std::string check;
    for (std::size_t i = 0; i < ScrambleCheckSize; ++i)
        check.push_back(static_cast<char>(RandomBelow(256)));
    RandomSeed = kept;
    // DescrambleFile expects the check bytes in front and leaves them out of its result. They are
    // therefore put before the plain data here, and once more before the XORed data on return.
    const std::string in = dir.Write("in.bin", check + Data());
    EXPECT_TRUE(DescrambleFile(host, in, dir.Path("out"), "pass", 4711));
    return check + ReadBytes(dir.Path("out"));
}

// Records of the compressed Data() with record `at` replaced by `bad`.
std::string WithRecord(const std::string& stream, std::size_t at, const std::string& bad)
{
    // Walks the stream record by record: two length bytes, low byte first, then that many bytes of
    // data. Length bytes 05 00 move the offset on by 2 + 5 = 7. What followed record `at` is
    // dropped, so `bad` has to bring everything that comes after the cut.
    std::size_t offset = 0;
    for (std::size_t k = 0; k < at; ++k)
        offset += 2 + (static_cast<unsigned char>(stream[offset]) | static_cast<unsigned char>(stream[offset + 1]) << 8);
    return stream.substr(0, offset) + bad;
}

// One row of the table: a step, the source it reads, and the fault planted in it. `result` is the
// value handed to Fail for the faulted call: -1 for an error, 0 in the rows where the file has
// shrunk.
struct Case {
    const char* name;
    Step step;
    int source;  // 0 Data(), 1 its records, 2 its records damaged by a length, 3 by a copy, 4 scrambled
    FileOp op;
    int nth;  // 0: no fault
    std::int64_t result;
    bool ok;
};

class StepThreads : public ::testing::TestWithParam<Case> {};

TEST_P(StepThreads, SameAtEveryThreadCount)
{
    const Case& c = GetParam();
    const std::string records = Compressed(Data());
    // The order matches the numbers in Case::source. The overlong record claims 0xFFFF = 65535
    // bytes and 70000 follow, so its length is at fault and not a file that ends too soon. The
    // damaged one is 2 + 5 = 7 bytes long with good records behind it; its explicit size keeps the
    // zero bytes in the string.
    const std::string sources[] = {
        Data(), records, WithRecord(records, 20, std::string("\xFF\xFF", 2) + std::string(70000, 'x')),
        WithRecord(records, 21, std::string("\x05\x00\x09\x80\x00\x00\x13", 7) + records), ScrambledForSalt()};
    const std::string& source = sources[c.source];
    TestDir dir;
    const StepRun one = RunStep(dir, c.step, source, 1, c.op, c.nth, c.result);
    EXPECT_EQ(one.ok, c.ok);
    // Progress is closed last, whether the step succeeds or fails.
    EXPECT_EQ(one.calls.back(), "CloseProgress");
    if (c.nth > 0) {
        const std::string report = std::string(c.op == FileOp::Read ? "ReportReadError " : "ReportWriteError ") +
                                   dir.Path(c.op == FileOp::Read ? "in.bin" : "out.bin");
        // The report comes directly before the closing call, hence the last but one.
        EXPECT_EQ(one.calls[one.calls.size() - 2], report);
    }
    // Only these two steps have a result known beforehand. The others are held to their own run on
    // one thread.
    if (c.ok && (c.step == Step::Decompress || c.step == Step::Descramble)) {
        EXPECT_EQ(one.written, Data());
    }
    // The run on one thread is the reference for the rest.
    for (unsigned threads : {2u, 7u, 32u}) {
        SCOPED_TRACE(threads);
        const StepRun many = RunStep(dir, c.step, source, threads, c.op, c.nth, c.result);
        EXPECT_EQ(many.ok, one.ok);
        EXPECT_EQ(many.calls, one.calls);
        EXPECT_EQ(many.written, one.written);
        EXPECT_EQ(many.writes, one.writes);
        EXPECT_EQ(many.seed, one.seed);
        // Jobs after one that fails in coding or writing may have been read.
        if (c.ok || (c.op == FileOp::Read && c.source != 3)) {
            // Rows without a fault carry FileOp::Read as well, so the overlong record of source 2
            // is compared here, while source 3, which fails in decoding, is left out.
            EXPECT_EQ(many.reads, one.reads);
        }
    }
}

// Late faults, such as the 41st write, strike after earlier pieces have gone through, while
// AddHeaderWriteFails breaks the very first write.
INSTANTIATE_TEST_SUITE_P(
    Steps, StepThreads,
    ::testing::Values(Case {"Compress", Step::Compress, 0, FileOp::Read, 0, -1, true},
                      Case {"CompressReadFails", Step::Compress, 0, FileOp::Read, 20, -1, false},
                      Case {"CompressShrunk", Step::Compress, 0, FileOp::Read, 33, 0, false},
                      Case {"CompressWriteFails", Step::Compress, 0, FileOp::Write, 41, -1, false},
                      Case {"Decompress", Step::Decompress, 1, FileOp::Read, 0, -1, true},
                      Case {"DecompressReadFails", Step::Decompress, 1, FileOp::Read, 45, -1, false},
                      Case {"DecompressWriteFails", Step::Decompress, 1, FileOp::Write, 19, 7, false},
                      Case {"DecompressLongRecord", Step::Decompress, 2, FileOp::Read, 0, -1, false},
                      Case {"DecompressDamagedRecord", Step::Decompress, 3, FileOp::Read, 0, -1, false},
                      Case {"Scramble", Step::Scramble, 0, FileOp::Read, 0, -1, true},
                      Case {"ScrambleReadFails", Step::Scramble, 0, FileOp::Read, 18, -1, false},
                      Case {"ScrambleWriteFails", Step::Scramble, 0, FileOp::Write, 30, -1, false},
                      Case {"Descramble", Step::Descramble, 4, FileOp::Read, 0, -1, true},
                      Case {"DescrambleShrunk", Step::Descramble, 4, FileOp::Read, 25, 0, false},
                      Case {"UuEncode", Step::UuEncode, 0, FileOp::Read, 0, -1, true},
                      Case {"UuEncodeReadFails", Step::UuEncode, 0, FileOp::Read, 22, -1, false},
                      Case {"UuEncodeWriteFails", Step::UuEncode, 0, FileOp::Write, 40, -1, false},
                      Case {"Copy", Step::Copy, 0, FileOp::Read, 0, -1, true},
                      Case {"CopyReadFails", Step::Copy, 0, FileOp::Read, 35, -1, false},
                      Case {"CopyShrunk", Step::Copy, 0, FileOp::Read, 33, 0, false},
                      Case {"CopyWriteFails", Step::Copy, 0, FileOp::Write, 36, -1, false},
                      Case {"AddHeader", Step::AddHeader, 0, FileOp::Read, 0, -1, true},
                      Case {"AddHeaderWriteFails", Step::AddHeader, 0, FileOp::Write, 1, -1, false},
                      Case {"StripHeader", Step::StripHeader, 0, FileOp::Read, 0, -1, true},
                      Case {"StripHeaderReadFails", Step::StripHeader, 0, FileOp::Read, 10, -1, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zarn::test
