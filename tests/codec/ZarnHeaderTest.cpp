/*
 * Pins down the 144-byte file header byte by byte, then the steps that read it, put it in front of
 * a file and take it off again. FillHeader builds a header in its stored form, with the texts
 * inverted; ReadHeader gives the texts back in plain form, and StoredForm turns such a header into
 * the stored bytes again. Tests that look at the texts of a filled header therefore call
 * InvertString first. File tests work in a TestDir and compare the calls a RecordingHost has
 * noted, so that reports and progress are checked as well as results.
 */
#include "codec/ZarnHeader.h"

#include <cstring>
#include <gtest/gtest.h>

#include "transfer/HeaderSteps.h"
#include "support/FaultyFiles.h"
#include "support/Recording.h"
#include "support/TestFiles.h"
#include "transfer/Clock.h"

namespace zarn::test {
namespace {

using Calls = std::vector<std::string>;

// The header's memory is taken as it would stand in the file, which holds only while the struct
// has no padding between its fields.
std::string Bytes(const ZarnHeader& h) { return std::string(reinterpret_cast<const char*>(&h), HeaderSize); }

// Files depend on these offsets. Salt lies at the odd offset 57, right behind the 41 bytes of the
// name, and Message at 63 runs for 81 bytes up to the end at 144.
TEST(ZarnHeader, FieldOffsetsAreFixed)
{
    EXPECT_EQ(offsetof(ZarnHeader, Magic), 0u);
    EXPECT_EQ(offsetof(ZarnHeader, Reserved1), 4u);
    EXPECT_EQ(offsetof(ZarnHeader, FormatId), 5u);
    EXPECT_EQ(offsetof(ZarnHeader, CompressionMethod), 6u);
    EXPECT_EQ(offsetof(ZarnHeader, ScramblingMethod), 7u);
    EXPECT_EQ(offsetof(ZarnHeader, Reserved2), 8u);
    EXPECT_EQ(offsetof(ZarnHeader, SourceFileName), 16u);
    EXPECT_EQ(offsetof(ZarnHeader, Salt), 57u);
    EXPECT_EQ(offsetof(ZarnHeader, EncodedAt), 59u);
    EXPECT_EQ(offsetof(ZarnHeader, Message), 63u);
}

TEST(ZarnHeader, FilledHeaderHasTheExactBytes)
{
    ZarnHeader h = FillHeader(true, true, 0x1234, "ab", "Hi", PackEncodedAt({1996, 3, 15, 14, 7, 33, 50}));
    std::string expected(HeaderSize, '\0');
    // The length 8 is needed because the fifth byte is zero and would end the literal.
    expected.replace(0, 8, std::string("ZARN\x00\x01\x01\x02", 8));
    // Texts are stored with each bit inverted, but the padding behind them stays zero.
    expected[16] = static_cast<char>(~'a');
    expected[17] = static_cast<char>(~'b');
    // Numbers are stored low byte first: 0x1234 becomes 34 12, and the packed time 0x206F70F0
    // becomes F0 70 6F 20.
    expected[57] = '\x34';
    expected[58] = '\x12';
    expected.replace(59, 4, "\xF0\x70\x6F\x20");
    expected[63] = static_cast<char>(~'H');
    expected[64] = static_cast<char>(~'i');
    EXPECT_EQ(Bytes(h), expected);
}

// The salt 999 is dropped when nothing is scrambled, and an empty message leaves its field all
// zero, not inverted to 0xFF.
TEST(ZarnHeader, UnscrambledHeaderHasSaltZeroAndMethods)
{
    ZarnHeader h = FillHeader(false, false, 999, "x", "");
    EXPECT_EQ(h.CompressionMethod, NotCompressed);
    EXPECT_EQ(h.ScramblingMethod, NotScrambled);
    EXPECT_EQ(h.GetSalt(), 0);
    EXPECT_EQ(std::string(h.Message.data(), MessageSize), std::string(MessageSize, '\0'));
}

TEST(ZarnHeader, StoredCheckIsTagThenLittleEndianCrc)
{
    ZarnHeader h = FillHeader(true, false, 0, "x", "");
    EXPECT_FALSE(h.StoredCheck().has_value());
    h.SetStoredCheck(0x12345678);
    EXPECT_EQ(Bytes(h).substr(8, 8), std::string("CRC1\x78\x56\x34\x12", 8));
    EXPECT_EQ(h.StoredCheck(), 0x12345678u);
    // Any other tag, a tag of another case included, stores no check.
    for (const char* tag : {"CRC2", "crc1", "\0RC1"}) {
        SCOPED_TRACE(tag);
        // Only the tag is overwritten and the four check bytes stay, so it is the tag alone that
        // decides.
        std::memcpy(h.Reserved2.data(), tag, 4);
        EXPECT_FALSE(h.StoredCheck().has_value());
    }
}

// The low half holds the time: 14 << 11, 7 << 5 and 33 / 2 = 16 give 0x70F0. The high half holds
// the date: 1996 - 1980 = 16 << 9, 3 << 5 and 15 give 0x206F. Seconds are kept in steps of two, so
// 33 comes back as 32.
TEST(ZarnHeader, EncodedAtPacksAndUnpacks)
{
    std::uint32_t packed = PackEncodedAt({1996, 3, 15, 14, 7, 33, 0});
    EXPECT_EQ(packed & 0xFFFF, 0x70F0u);
    EXPECT_EQ(packed >> 16, 0x206Fu);
    DateTime t = UnpackEncodedAt(packed);
    EXPECT_EQ(std::vector<int>({t.year, t.month, t.day, t.hour, t.minute, t.second}),
              std::vector<int>({1996, 3, 15, 14, 7, 32}));
}

TEST(ZarnHeader, TextsAreCutToTheirFields)
{
    ZarnHeader h = FillHeader(true, false, 0, std::string(50, 'n'), std::string(100, 'm'));
    // One byte of each field is kept for the terminator, which leaves 40 of 41 and 80 of 81.
    EXPECT_EQ(ZarnHeader::FieldText(h.SourceFileName.data(), 41).size(), 40u);
    EXPECT_EQ(ZarnHeader::FieldText(h.Message.data(), 81).size(), 80u);
    // A multi-byte character that would straddle the limit is left out whole.
    ZarnHeader u = FillHeader(true, false, 0, std::string(39, 'n') + "\xC3\xA9", "");
    // FillHeader has inverted the name, so it is turned back before it is read. The 39 letters and
    // a two-byte character make 41 bytes; a cut at 40 would keep half of that character.
    InvertString(u.SourceFileName.data(), SourceFileNameSize);
    EXPECT_EQ(u.SourceFileNameText(), std::string(39, 'n'));
}

// The cut moves back to the start of a character only if the whole text is valid UTF-8. In the
// last case the 0xFF behind the limit makes the text invalid, so the cut falls at byte 3, in the
// middle of a character that is itself well formed.
TEST(CutAtCharacter, SplitsNoCharacterOfUtf8AndCutsOtherBytesAtTheLimit)
{
    const std::string e = "\xC3\xA9", euro = "\xE2\x82\xAC", clef = "\xF0\x9D\x84\x9E";
    struct Case {
        const char* what;
        std::string text;
        std::size_t limit;
        std::string cut;
    } cases[] = {
        {"short enough", "abc", 3, "abc"},
        {"ascii", "abcdef", 4, "abcd"},
        {"two-byte character straddles", "abc" + e, 4, "abc"},
        {"two-byte character fits", "ab" + e + "x", 4, "ab" + e},
        {"three-byte character straddles", "ab" + euro, 4, "ab"},
        {"four-byte character straddles", "a" + clef, 4, "a"},
        {"only continuation-like bytes", std::string(100, '\xB0'), 80, std::string(80, '\xB0')},
        {"Windows-1252 letters", "na\xEFve caf\xE9s", 4, "na\xEF" "v"},
        {"invalid UTF-8 later on", "ab" + e + "\xFF", 3, "ab\xC3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CutAtCharacter(c.text, c.limit), c.cut);
    }
    // A message of 100 bytes 0xB0 is stored as its first 80.
    ZarnHeader h = FillHeader(true, false, 0, "a", std::string(100, '\xB0'));
    // 0xB0 can only continue a UTF-8 character, so stepping back to a character's start would
    // leave nothing of this message; as invalid UTF-8 it is cut at the limit.
    InvertString(h.Message.data(), MessageSize);
    EXPECT_EQ(h.MessageText(), std::string(80, '\xB0'));
}

// The bytes behind the first zero stay as they are, and without a zero the given size is the
// bound.
TEST(InvertString, StopsAtTheTerminatorAndAtTheField)
{
    char text[6] = {'a', 'b', 0, 'c', 'd', 0};
    InvertString(text, sizeof text);
    EXPECT_EQ(std::string(text, 6), std::string("\x9E\x9D\0cd\0", 6));
    char full[3] = {'x', 'y', 'z'};  // no terminator inside the field
    InvertString(full, sizeof full);
    EXPECT_EQ(std::string(full, 3), "\x87\x86\x85");
}

// Gives each test its own directory, a host that notes the calls made to it, and a header for
// ReadHeader to fill. Encoded yields the 144 stored bytes, which a test can shorten, change or
// extend before HeaderFile writes them.
class ReadHeaderTest : public ::testing::Test {
protected:
    TestDir dir;
    RecordingHost host;
    ZarnHeader header;

    std::string HeaderFile(const std::string& name, std::string bytes)
    {
        return dir.Write(name, bytes);
    }
    static std::string Encoded(const std::string& name, const std::string& message)
    {
        return Bytes(FillHeader(true, false, 0, name, message));
    }
};

TEST_F(ReadHeaderTest, FindsHeaderAndRestoresTexts)
{
    std::string path = HeaderFile("h", Encoded("report.txt", "hello") + "data");
    // A result of 0 means a header was read, -1 that the file has none, and -2 that it could not
    // be opened or read. The host hears only of the last.
    ASSERT_EQ(ReadHeader(host, path, header), 0);
    EXPECT_EQ(header.SourceFileNameText(), "report.txt");
    EXPECT_EQ(header.MessageText(), "hello");
    EXPECT_TRUE(host.calls.empty());
}

// The file must hold all 144 bytes and begin with the exact magic. Format and method are not
// judged here: the last case sets them to 7 and 3 and is still read.
TEST_F(ReadHeaderTest, ShortOrForeignFilesHaveNoHeader)
{
    std::string good = Encoded("a", "");
    struct Case {
        const char* what;
        std::string bytes;
        int result;
    } cases[] = {
        {"143 bytes", good.substr(0, 143), -1},
        {"exactly 144", good, 0},
        {"lower-case magic", "zarn" + good.substr(4), -1},
        {"one byte differs", "ZARM" + good.substr(4), -1},
        {"empty", "", -1},
        {"unknown format still read", good.substr(0, 5) + "\x07\x03" + good.substr(7), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadHeader(host, HeaderFile("f", c.bytes), header), c.result);
    }
    EXPECT_TRUE(host.calls.empty());
}

// A byte 0xFF is stored as a zero, inside the text: it reads back whole. At
// the text's end its zero is one with the padding.
TEST_F(ReadHeaderTest, ByteFFIsReadBackWhole)
{
    // In the last case the name's 41 bytes are cut to 39 letters and the 0xFF, whose stored zero
    // then stands at the end and merges with the padding.
    const struct {
        std::string text;
        std::string read;
    } cases[] = {
        {"ab\xFF" "cd", "ab\xFF" "cd"},
        {"\xFF" "a", "\xFF" "a"},
        {"a\xFF\xFF" "b.txt", "a\xFF\xFF" "b.txt"},
        {"ab\xFF", "ab"},
        {std::string(39, 'x') + "\xFF" "y", std::string(39, 'x')},  // cut to 40 bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        std::string path = HeaderFile("h", Encoded(c.text, "m " + c.text));
        ASSERT_EQ(ReadHeader(host, path, header), 0);
        EXPECT_EQ(header.SourceFileNameText(), c.read);
        // The message field is longer, so the text of 41 bytes fits it uncut and its 0xFF is still
        // followed by y. The shorter texts lose a final 0xFF here just as in the name.
        EXPECT_EQ(header.MessageText(), "m " + (c.text.size() > 40 ? c.text : c.read));
        // The stored bytes come back exactly: method 3 authenticates them.
        EXPECT_EQ(Bytes(StoredForm(header)), ReadBytes(path));
    }
}

// A foreign field with bytes no text holds after its terminator: the text
// ends at a stored 0xFF.
TEST_F(ReadHeaderTest, ByteFFStoredAfterTheTerminatorEndsTheText)
{
    // From offset 16 the stored bytes are ~a, ~b, 0, ~c, 0xFF, ~d. The zero has text behind it and
    // reads as 0xFF; the stored 0xFF inverts to a zero and ends the text before d.
    std::string bytes = Encoded("ab", "");
    bytes[16 + 3] = static_cast<char>(~'c');
    bytes[16 + 4] = static_cast<char>(0xFF);
    bytes[16 + 5] = static_cast<char>(~'d');
    ASSERT_EQ(ReadHeader(host, HeaderFile("h", bytes), header), 0);
    EXPECT_EQ(header.SourceFileNameText(), "ab\xFF" "c");
}

TEST_F(ReadHeaderTest, TextWithoutTerminatorIsCutAtItsField)
{
    std::string bytes = Encoded("a", "");
    // Fills offsets 16 to 56, the whole name field, so no terminator is left. The text must stop
    // after 41 characters and not run on into the salt.
    for (int i = 16; i < 57; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(~'q');
    ASSERT_EQ(ReadHeader(host, HeaderFile("h", bytes), header), 0);
    EXPECT_EQ(header.SourceFileNameText(), std::string(41, 'q'));
}

TEST_F(ReadHeaderTest, FailuresAreReported)
{
    EXPECT_EQ(ReadHeader(host, dir.Path("none"), header), -2);
    // Written before the fault is set up, so that the file exists and opens and only reading it
    // fails. Both failures return -2; the host's call tells them apart.
    std::string path = HeaderFile("h", Encoded("a", ""));
    FaultyFiles files;
    files.Fail(FileOp::Read, 1);
    EXPECT_EQ(ReadHeader(host, path, header), -2);
    EXPECT_EQ(host.calls, (Calls {"ReportOpenReadError " + dir.Path("none"), "ReportReadError " + path}));
}

TEST(HeaderSteps, AddThenStripGivesTheSourceBack)
{
    TestDir dir;
    RecordingHost host;
    // The sizes lie around 30000, the step in which progress advances: nothing, one byte, just
    // below, at and just above one step, and several steps with a rest.
    for (std::size_t size : {0u, 1u, 29999u, 30000u, 30001u, 95000u}) {
        SCOPED_TRACE(size);
        std::string data = RandomBytes(size, static_cast<unsigned>(size));
        std::string in = dir.Write("in", data);
        ZarnHeader h = FillHeader(true, true, 7, "in", "msg");
        ASSERT_TRUE(AddHeader(host, in, dir.Path("headed"), h));
        EXPECT_EQ(ReadBytes(dir.Path("headed")), Bytes(h) + data);
        ASSERT_TRUE(StripHeader(host, dir.Path("headed"), dir.Path("out")));
        EXPECT_EQ(ReadBytes(dir.Path("out")), data);
    }
}

// The header's 144 bytes count neither in the total nor in the position. An empty source gives a
// total of 0 and no position; a file of 144 + 30001 bytes gives 30001, reached by way of 30000.
TEST(HeaderSteps, ProgressCountsDataBytesOnly)
{
    TestDir dir;
    RecordingHost host;
    std::string in = dir.Write("in", "");
    ASSERT_TRUE(AddHeader(host, in, dir.Path("headed"), FillHeader(true, false, 0, "in", "")));
    EXPECT_EQ(ReadBytes(dir.Path("headed")).size(), HeaderSize);
    ASSERT_TRUE(StripHeader(host, dir.Write("big", std::string(144 + 30001, 'x')), dir.Path("out")));
    EXPECT_EQ(host.calls, (Calls {"OpenProgress 2004", "SetTotal 0", "CloseProgress", "OpenProgress 2005",
                                  "SetTotal 30001", "SetPosition 30000", "SetPosition 30001", "CloseProgress"}));
}

// A file no longer than a header counts as one without data: the step succeeds and still creates
// the output.
TEST(HeaderSteps, StripOfShortFileGivesEmptyFile)
{
    TestDir dir;
    RecordingHost host;
    for (std::size_t size : {0u, 100u, 144u}) {
        ASSERT_TRUE(StripHeader(host, dir.Write("in", std::string(size, 'h')), dir.Path("out")));
        EXPECT_TRUE(Exists(dir.Path("out")));
        EXPECT_EQ(ReadBytes(dir.Path("out")), "");
    }
}

TEST(HeaderSteps, FailedHeaderWriteIsReported)
{
    TestDir dir;
    RecordingHost host;
    FaultyFiles files;
    files.Fail(FileOp::Write, 1, "headed");
    std::string in = dir.Write("in", "abc");
    EXPECT_FALSE(AddHeader(host, in, dir.Path("headed"), FillHeader(true, false, 0, "in", "")));
    // The report comes while progress is open, and progress is closed after a failure too.
    EXPECT_EQ(host.Events(), (Calls {"OpenProgress 2004", "ReportWriteError " + dir.Path("headed"), "CloseProgress"}));
}

} // namespace
} // namespace zarn::test
