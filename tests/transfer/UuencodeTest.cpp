/*
 * Checks UuEncodeFile and UuDecodeFile on real files in a temporary folder: the text written, the
 * bytes and name read back, the progress calls and the error reports. EncodeText and DecodeText
 * wrap one run each, and the tables of cases go through them. A decode gives 0 for success, -1
 * when no begin line is found, -2 for damage after it and -3 when a file operation fails. The
 * fault tests make a chosen operation fail through FaultyFiles and check what was reported and
 * what stayed in the destination.
 */
#include "transfer/Uuencode.h"

#include <gtest/gtest.h>

#include <sstream>
#include <unistd.h>

#include "codec/Constants.h"
#include "support/FaultyFiles.h"
#include "support/Recording.h"
#include "support/TestFiles.h"

namespace zarn::test {
namespace {

using Calls = std::vector<std::string>;
using namespace std::string_literals;

const std::string Signature = "encoded by ZARN 2.00\r\n";

std::string EncodeText(const std::string& data, const std::string& name = "abc")
{
    TestDir dir;
    RecordingHost host;
    EXPECT_TRUE(UuEncodeFile(host, dir.Write("in.bin", data), dir.Path("out.uue"), name));
    return ReadBytes(dir.Path("out.uue"));
}

struct Decoded {
    int result;
    std::string bytes;
    std::string name;
};

Decoded DecodeText(const std::string& text, bool fullMode = true)
{
    TestDir dir;
    RecordingHost host;
    // "(none)" stands for a name the decoder did not write, which an empty name could not show,
    // since a begin line may have an empty one.
    Decoded d {0, "", "(none)"};
    d.result = UuDecodeFile(host, dir.Write("in.uue", text), dir.Path("out.bin"), d.name, fullMode);
    d.bytes = ReadBytes(dir.Path("out.bin"));
    // Even a text without a begin line leaves a destination, possibly empty.
    EXPECT_TRUE(Exists(dir.Path("out.bin")));
    EXPECT_EQ(host.openProgress, 0);
    return d;
}

// Splits at CR LF only, so a lone CR or LF stays inside a line and shows up in the comparison.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
        lines.push_back(text.substr(from, at - from));
    // After the last CR LF `from` equals the size; anything left over means an unfinished line.
    EXPECT_EQ(from, text.size()) << "text does not end with CR LF";
    return lines;
}

struct GoldenCase {
    const char* name;
    std::string data;
    // Only the data lines; the test adds the begin line, the terminator, the end line and the
    // signature.
    std::string text;
};

class UuEncodeGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(UuEncodeGolden, WritesTheExactText)
{
    const GoldenCase& c = GetParam();
    EXPECT_EQ(EncodeText(c.data), "begin 644 abc\r\n" + c.text + "`\r\nend\r\n" + Signature);
}

// The first character is the byte count plus 32, and each six bits become a character the same
// way, with zero written as a grave accent. "a" is 011000 010000 with zero bits added, that is 24
// and 16, so "80" after "!" for one byte. A short last group is not filled up: one byte takes two
// characters and two bytes take three.
INSTANTIATE_TEST_SUITE_P(
    Texts, UuEncodeGolden,
    ::testing::Values(GoldenCase {"Empty", "", ""},
                      GoldenCase {"OneByte", "a", "!80\r\n"},
                      GoldenCase {"TwoBytes", "ab", "\"86(\r\n"},
                      GoldenCase {"ThreeBytes", "abc", "#86)C\r\n"},
                      GoldenCase {"ZerosAsGraveAccents", "\0\0\0\0"s, "$``````\r\n"},
                      GoldenCase {"AllBitsSet", "\xFF\xFF\xFF", "#____\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UuEncodeFile, SplitsIntoLinesOf45Bytes)
{
    // 45 bytes make 15 groups of 4 characters, and with the count character 61. One byte more adds
    // a line of 1 + 2 characters. 44 bytes end in a group of two, so 1 + 56 + 3 = 60.
    const std::pair<std::size_t, std::vector<std::size_t>> cases[] = {
        {44, {60}}, {45, {61}}, {46, {61, 3}}, {47, {61, 4}}, {48, {61, 5}}, {90, {61, 61}}};
    for (const auto& [size, widths] : cases) {
        SCOPED_TRACE(size);
        std::vector<std::string> lines = Lines(EncodeText(RandomBytes(size)));
        // The 4 other lines are begin, the terminator, end and the signature.
        ASSERT_EQ(lines.size(), widths.size() + 4);
        EXPECT_EQ(lines.front(), "begin 644 abc");
        for (std::size_t i = 0; i < widths.size(); ++i) {
            EXPECT_EQ(lines[1 + i].size(), widths[i]);
            // For 46 bytes the second line holds 46 - 45 = 1, so it starts with "!".
            EXPECT_EQ(lines[1 + i][0], ' ' + static_cast<char>(std::min<std::size_t>(45, size - 45 * i)));
            // A space would also mean zero to a decoder, but the encoder writes the grave accent.
            EXPECT_EQ(lines[1 + i].find(' '), std::string::npos);
        }
    }
}

TEST(UuEncodeFile, ShortLastGroupTakesZeroBitsNotLeftovers)
{
    // The second line's only byte is followed by zero bits, not by bytes of the first line.
    std::string data(45, '\xFF');
    data += '\xFF';
    // 0xFF gives 63, "_", and then the two remaining ones with four zero bits, 48, "P". Bits left
    // from the line before would turn that into another "_".
    EXPECT_EQ(Lines(EncodeText(data))[2], "!_P");
}

TEST(UuEncodeFile, ReportsProgressPerLineAndWritesInBlocks)
{
    TestDir dir;
    std::string in = dir.Write("in.bin", RandomBytes(46));
    RecordingHost host;
    ASSERT_TRUE(UuEncodeFile(host, in, dir.Path("out.uue"), "n"));
    // Positions count source bytes and come once for each line of text: 45 after the first and 46
    // after the second.
    EXPECT_EQ(host.calls, (Calls {"OpenProgress 2011", "SetTotal 46", "SetPosition 45", "SetPosition 46",
                                  "CloseProgress"}));

    std::string big = dir.Write("big.bin", RandomBytes(200000));
    FaultyFiles files;
    ASSERT_TRUE(UuEncodeFile(host, big, dir.Path("big.uue"), "n"));
    std::vector<std::size_t> writes = files.WriteSizes("big.uue");
    std::size_t total = 0;
    for (std::size_t w : writes) {
        EXPECT_LE(w, BufferSize);
        total += w;
    }
    EXPECT_EQ(total, ReadBytes(dir.Path("big.uue")).size());
    // The text is about 280000 bytes, so at most 10 writes are allowed for its more than 4400
    // lines. Writing line by line would fail here.
    EXPECT_LE(writes.size(), total / 29000 + 1);
    // 200000 bytes in at most 8 reads means about 25000 or more a read on average.
    EXPECT_LE(files.Count(FileOp::Read, "big.bin"), 8);
}

TEST(UuDecodeFile, RoundTripsAtLineBoundaries)
{
    // The sizes lie around the groups of 3 bytes and the lines of 45, with larger ones to cross
    // several lines and blocks.
    for (std::size_t size : {0, 1, 2, 3, 44, 45, 46, 47, 48, 90, 1000, 100000}) {
        SCOPED_TRACE(size);
        std::string data = RandomBytes(size, static_cast<unsigned>(size));
        Decoded d = DecodeText(EncodeText(data, "file.bin"));
        EXPECT_EQ(d.result, 0);
        EXPECT_EQ(d.name, "file.bin");
        EXPECT_EQ(d.bytes, data);
    }
}

TEST(UuEncodeFile, NamesWithSpacesReadBackWhole)
{
    std::string data = RandomBytes(100);
    std::string text = EncodeText(data, "my file.txt");
    EXPECT_EQ(Lines(text).front(), "begin 644 my file.txt");
    Decoded d = DecodeText(text);
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.name, "my file.txt");
    EXPECT_EQ(d.bytes, data);
}

TEST(UuEncodeFile, LineEndsInTheNameStayOnTheBeginLine)
{
    // Left in place, the line feed would split the begin line, and the rest would start with "M",
    // the count character of a full 45-byte line. Both line ends become underscores.
    std::string data = RandomBytes(100);
    std::string text = EncodeText(data, "a\nMb\rc");
    EXPECT_EQ(Lines(text).front(), "begin 644 a_Mb_c");
    Decoded d = DecodeText(text);
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.bytes, data);
}

struct DecodeCase {
    const char* name;
    std::string text;
    int result;
    std::string bytes;
    std::string beginName;  // "(none)": not written
};

class UuDecodeText : public ::testing::TestWithParam<DecodeCase> {};

// A leniently read text must give the same result in both modes. The data here is at most 45
// bytes, too short for probe mode to stop early.
TEST_P(UuDecodeText, DecodesLeniently)
{
    const DecodeCase& c = GetParam();
    for (bool fullMode : {true, false}) {
        SCOPED_TRACE(fullMode ? "full" : "probe");
        Decoded d = DecodeText(c.text, fullMode);
        EXPECT_EQ(d.result, c.result);
        EXPECT_EQ(d.bytes, c.bytes);
        EXPECT_EQ(d.name, c.beginName);
    }
}

std::string Repeat(const std::string& piece, int times)
{
    std::string out;
    while (times-- > 0)
        out += piece;
    return out;
}

// A body for many cases: one line holding "abc", the terminator and the end line.
const std::string Abc = "#86)C\r\n`\r\nend\r\n";

// A case with -1 yields no name and no bytes; one with -2 keeps the name and the bytes decoded
// before the damage. "_" claims 63 bytes and is refused though 84 characters follow, enough for
// them, because 45 is the limit. 0x7F less 0x20, cut to six bits, is 31, and two of these give the
// byte 0x7D. In the long line "M" asks for 45 bytes, and four "!" make 04 10 41, fifteen times
// over.
INSTANTIATE_TEST_SUITE_P(
    Texts, UuDecodeText,
    ::testing::Values(
        DecodeCase {"CapitalsModeAndOneLetterName", "BEGIN 600 x\r\n#86)C\r\n`\r\nEND\r\n", 0, "abc", "x"},
        DecodeCase {"NameRunsToTheLineEnd", "begin 644 my file.txt\r\n" + Abc, 0, "abc", "my file.txt"},
        DecodeCase {"TrailingBlanksDropped", "begin 644  two  words \t \r\r\n" + Abc, 0, "abc", " two  words"},
        DecodeCase {"NameEndsAtNul", "begin 644 a\0b\n"s + Abc, 0, "abc", "a"},
        DecodeCase {"EmptyMode", "begin  n\r\n" + Abc, 0, "abc", "n"},
        DecodeCase {"EmptyName", "begin 644 \r\n" + Abc, 0, "abc", ""},
        DecodeCase {"NoSpaceAfterMode", "begin 644\r\n" + Abc, -1, "", "(none)"},
        DecodeCase {"BeginWithoutSpace", "begin\r\n" + Abc, -1, "", "(none)"},
        DecodeCase {"EmptyFirstLine", "\r\nbegin 644 a\r\n" + Abc, -1, "", "(none)"},
        DecodeCase {"TextFirst", "hello\nbegin 644 a\n" + Abc, -1, "", "(none)"},
        DecodeCase {"EmptySource", "", -1, "", "(none)"},
        DecodeCase {"NulLedLinesPassedOver", "\0junk\n\0\nbegin 644 a\n"s + Abc, 0, "abc", "a"},
        DecodeCase {"LineFeedsOnly", "begin 644 a\n#86)C\n`\nend\n", 0, "abc", "a"},
        DecodeCase {"CarriageReturnsAnywhere", "be\rgin 644 a\r\r\n#8\r6)C\r\n`\r\nend", 0, "abc", "a"},
        DecodeCase {"CommonFormWithFill", "begin 644 a\n\"86(`\n!80``\n`\nend\n", 0, "aba", "a"},
        DecodeCase {"ChecksumCharactersIgnored", "begin 644 a\n#86)CXYZ\n \nend\n", 0, "abc", "a"},
        DecodeCase {"AnyCharacterIsSixBits", "begin 644 a\n!\x7f\x7f\n`\nend\n", 0, "\x7d", "a"},
        // A line that cannot hold what its length character says is damage, anywhere.
        DecodeCase {"CountAbove45", "begin 644 a\n_" + std::string(84, '_') + "\n`\nend\n", -2, "", "a"},
        DecodeCase {"LineShortOfItsCount", "begin 644 a\n%86)C\n`\nend\n", -2, "", "a"},
        DecodeCase {"ShortLineAfterData", "begin 644 a\n#86)C\n%86)C\n`\nend\n", -2, "abc", "a"},
        DecodeCase {"WrappedBeginLine",
                    "begin 644 quarterly report for the board of\r\ndirectors final version 2026.txt.zrn\r\n" + Abc,
                    -2, "", "quarterly report for the board of"},
        DecodeCase {"NulLedDataLineEndsData", "begin 644 a\n#86)C\n\0\nend\n"s, 0, "abc", "a"},
        DecodeCase {"SignatureAfterEndIgnored", "begin 644 a\n" + Abc + "anything\n#86)C\n", 0, "abc", "a"},
        DecodeCase {"EndsAfterTerminator", "begin 644 a\n#86)C\n`\n", -2, "abc", "a"},
        DecodeCase {"NoEndAfterTerminator", "begin 644 a\n#86)C\n`\nen d\n", -2, "abc", "a"},
        DecodeCase {"EndsAfterBeginLine", "begin 644 a\n", -2, "", "a"},
        // A line of 300 characters is read as lines of 255 and 45: here the
        // second one starts with a grave accent and so ends the data.
        DecodeCase {"LongLineIsSplit",
                    "begin 644 a\nM" + std::string(60, '!') + std::string(239, '`') + "\nend\n", 0,
                    Repeat("\x04\x10\x41", 15),
                    "a"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UuDecodeFile, ProbeModeStopsOnceAHeaderIsDecoded)
{
    std::string data = RandomBytes(450);
    std::string text = EncodeText(data);
    Decoded probe = DecodeText(text, false);
    EXPECT_EQ(probe.result, 0);
    // 450 bytes make ten lines; probe mode stops after four of them, at 4 * 45 = 180 bytes.
    EXPECT_EQ(probe.bytes, data.substr(0, 180));

    std::string damaged = text.substr(0, text.find("`\r\nend"));  // no terminator
    // The probe has stopped before the cut and so cannot notice it; full mode reads on and finds
    // the terminator missing.
    EXPECT_EQ(DecodeText(damaged, false).result, 0);
    EXPECT_EQ(DecodeText(damaged, true).result, -2);

    // 143 bytes are three full lines and one of 8, less than the 180 above, so the probe gives the
    // data whole.
    std::string shortData = RandomBytes(143);
    Decoded whole = DecodeText(EncodeText(shortData), false);
    EXPECT_EQ(whole.result, 0);
    EXPECT_EQ(whole.bytes, shortData);
}

TEST(UuDecodeFile, BeginLineMustStartWithinTheFirstMebibyte)
{
    const std::string begin = "begin 644 a\n" + Abc;
    struct Case {
        const char* what;
        std::int64_t skipped;  // bytes of NUL-led lines before the begin line
        int result;
    };
    // The begin line starts 2 bytes inside the bound or exactly on it. The bound itself is already
    // too far.
    for (const Case& c : {Case {"just inside", BeginLineReach - 2, 0}, Case {"at the bound", BeginLineReach, -1}}) {
        for (bool fullMode : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (fullMode ? " full" : " probe"));
            // A skipped line is 2 bytes long, hence the division. The s suffix matters: without it
            // the literal would end at its leading NUL and the string would be empty.
            Decoded d = DecodeText(Repeat("\0\n"s, static_cast<int>(c.skipped / 2)) + begin, fullMode);
            EXPECT_EQ(d.result, c.result);
            EXPECT_EQ(d.bytes, c.result == 0 ? "abc" : "");
        }
    }
}

TEST(UuDecodeFile, RunOfNulBytesIsGivenUpWithoutReadingItAll)
{
    ::alarm(30);  // an unbounded search never returns from /dev/zero
    TestDir dir;
    // Four times the reach without a single line feed, so the whole file looks like one unfinished
    // line.
    std::string zeros = dir.Write("zeros", std::string(4 * BeginLineReach, '\0'));
    for (const std::string& source : {zeros, std::string("/dev/zero")}) {
        SCOPED_TRACE(source);
        RecordingHost host;
        FaultyFiles files;
        std::string name = "(none)";
        EXPECT_EQ(UuDecodeFile(host, source, dir.Path("out"), name, false), -1);
        EXPECT_EQ(name, "(none)");
        EXPECT_TRUE(host.calls.empty());
        const auto block = static_cast<std::int64_t>(BufferSize);
        // FaultyFiles is new for each source, so the count covers this decode alone. Two blocks
        // beyond the reach are allowed for reading in whole blocks.
        EXPECT_LE(files.Count(FileOp::Read) * block, BeginLineReach + 2 * block);
    }
    ::alarm(0);
}

TEST(UuDecodeFile, ProgressOnlyInFullModeAfterTheBeginLine)
{
    TestDir dir;
    std::string text = "begin 644 a\r\n#86)C\n!80\r\n`\r\nend\r\n";
    std::string in = dir.Write("in.uue", text);
    std::string name;
    RecordingHost full;
    ASSERT_EQ(UuDecodeFile(full, in, dir.Path("out"), name, true), 0);
    EXPECT_EQ(full.calls, (Calls {"OpenProgress 2012", "SetTotal " + std::to_string(text.size()), "SetPosition 19",
                                  "SetPosition 24", "CloseProgress"}));

    RecordingHost probe;
    ASSERT_EQ(UuDecodeFile(probe, in, dir.Path("out"), name, false), 0);
    EXPECT_TRUE(probe.calls.empty());

    RecordingHost plain;
    std::string other = dir.Write("plain.txt", "not uuencoded\n");
    // Without a begin line no progress is opened, yet it is still closed. The destination held the
    // bytes of the decodes above and must now be empty.
    EXPECT_EQ(UuDecodeFile(plain, other, dir.Path("out"), name, true), -1);
    EXPECT_EQ(plain.calls, (Calls {"CloseProgress"}));
    EXPECT_TRUE(Exists(dir.Path("out")));
    EXPECT_EQ(ReadBytes(dir.Path("out")), "");
}

TEST(UuDecodeFile, LastLineWithoutLineFeedProgressStaysWithinTheFile)
{
    TestDir dir;
    std::string text = "begin 644 a\n#86)C";
    RecordingHost host;
    std::string name;
    EXPECT_EQ(UuDecodeFile(host, dir.Write("in.uue", text), dir.Path("out"), name, true), -2);
    // The text has 12 + 5 = 17 bytes, and 17 is the only position reported. The result is -2
    // because terminator and end line are missing, while the data line still reaches the
    // destination.
    EXPECT_EQ(host.CallsStartingWith("SetPosition"), (Calls {"SetPosition " + std::to_string(text.size())}));
    EXPECT_EQ(ReadBytes(dir.Path("out")), "abc");
}

// One operation made to fail, and the report expected from it.
struct FaultCase {
    const char* name;
    bool encode;
    FileOp op;
    // Which call of that kind on the file fails, counted from 1.
    int nth;
    const char* file;
    // What the failing call gives back: -1 for an error, otherwise a count of bytes smaller than
    // asked for.
    std::int64_t result;
    const char* report;
};

class UuFault : public ::testing::TestWithParam<FaultCase> {};

// A failure is reported once, naming the file concerned, and what was done
// before it stays in the destination.
TEST_P(UuFault, ReportsTheFileConcernedOnce)
{
    const FaultCase& c = GetParam();
    TestDir dir;
    std::string data = RandomBytes(100000);
    // Encoded before FaultyFiles exists, so these reads and writes do not use up the count in
    // `nth`.
    std::string text = EncodeText(data);
    std::string in = c.encode ? dir.Write("in", data) : dir.Write("in", text);
    std::string out = dir.Path("out");
    RecordingHost host;
    FaultyFiles files;
    files.Fail(c.op, c.nth, c.file, c.result);
    std::string name;
    if (c.encode)
        EXPECT_FALSE(UuEncodeFile(host, in, out, "abc"));
    else
        EXPECT_EQ(UuDecodeFile(host, in, out, name, true), -3);
    // Comparing the whole list proves that there was a single report and that it names the right
    // path.
    EXPECT_EQ(host.CallsStartingWith("Report"), (Calls {std::string(c.report) + " " + dir.Path(c.file)}));
    // Progress is closed last, even when the failure came before any was opened.
    EXPECT_EQ(host.calls.back(), "CloseProgress");
    EXPECT_EQ(host.openProgress, 0);
    std::string left = ReadBytes(out);
    const std::string& whole = c.encode ? text : data;
    // What is left must be a true beginning of the full output, and shorter than it, so the fault
    // really cut the run short.
    EXPECT_EQ(left, whole.substr(0, left.size()));
    EXPECT_LT(left.size(), whole.size());
}

// A third read that returns 0 acts like a source that shrank during encoding and counts as a read
// error. Writes that take only 7 or 5 bytes are write errors as well, although the call itself did
// not fail.
INSTANTIATE_TEST_SUITE_P(
    Faults, UuFault,
    ::testing::Values(FaultCase {"EncodeOpen", true, FileOp::OpenRead, 1, "in", -1, "ReportOpenReadError"},
                      FaultCase {"EncodeCreate", true, FileOp::Create, 1, "out", -1, "ReportCreateError"},
                      FaultCase {"EncodeRead", true, FileOp::Read, 2, "in", -1, "ReportReadError"},
                      FaultCase {"EncodeShrunk", true, FileOp::Read, 3, "in", 0, "ReportReadError"},
                      FaultCase {"EncodeWrite", true, FileOp::Write, 2, "out", -1, "ReportWriteError"},
                      FaultCase {"EncodeShortWrite", true, FileOp::Write, 1, "out", 7, "ReportWriteError"},
                      FaultCase {"DecodeOpen", false, FileOp::OpenRead, 1, "in", -1, "ReportOpenReadError"},
                      FaultCase {"DecodeCreate", false, FileOp::Create, 1, "out", -1, "ReportCreateError"},
                      FaultCase {"DecodeFirstRead", false, FileOp::Read, 1, "in", -1, "ReportReadError"},
                      FaultCase {"DecodeLaterRead", false, FileOp::Read, 3, "in", -1, "ReportReadError"},
                      FaultCase {"DecodeWrite", false, FileOp::Write, 2, "out", -1, "ReportWriteError"},
                      FaultCase {"DecodeShortWrite", false, FileOp::Write, 1, "out", 5, "ReportWriteError"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UuFault, MissingSourceLeavesNoDestination)
{
    TestDir dir;
    RecordingHost host;
    std::string name;
    EXPECT_FALSE(UuEncodeFile(host, dir.Path("none"), dir.Path("a"), "n"));
    EXPECT_EQ(UuDecodeFile(host, dir.Path("none"), dir.Path("b"), name, false), -3);
    // The source is opened before the destination is created, so a missing source leaves no empty
    // file behind.
    EXPECT_FALSE(Exists(dir.Path("a")));
    EXPECT_FALSE(Exists(dir.Path("b")));
    EXPECT_EQ(host.CallsStartingWith("Report"),
              (Calls {"ReportOpenReadError " + dir.Path("none"), "ReportOpenReadError " + dir.Path("none")}));
}

TEST(UuFault, FullDiskIsAWriteError)
{
    TestDir dir;
    RecordingHost host;
    std::string in = dir.Write("in", RandomBytes(1000));
    // On Linux a write to /dev/full fails as on a full disk, while opening it works.
    EXPECT_FALSE(UuEncodeFile(host, in, "/dev/full", "n"));
    EXPECT_EQ(host.CallsStartingWith("Report"), (Calls {"ReportWriteError /dev/full"}));
}

} // namespace
} // namespace zarn::test
