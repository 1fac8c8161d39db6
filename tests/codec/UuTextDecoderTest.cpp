/*
 * Checks that text is cut into lines and decoded the same way however it is split into pieces.
 * ReadLines pushes a text through TextLines and records each line with the position behind it.
 * Decode runs a UuTextDecoder and gathers the begin line, the data and the ending in one string
 * that a test can compare. Both raise the end flag together with the last piece and expect a piece
 * to be used up before more is asked for. One test calls Take by hand to show when a line is held
 * back.
 */
#include "codec/UuTextDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zarn::test {
namespace {

using namespace std::string_literals;

// Each piece size, small and around the line window, and the whole text at once.
const std::size_t PieceSizes[] = {1, 2, 3, 7, 100, 254, 255, 256, 1000, 1 << 20};

// A view into the text, not a copy, so the string must outlive it. The range is not checked here;
// callers keep it within the text.
std::span<const unsigned char> Bytes(const std::string& text, std::size_t from, std::size_t count)
{
    return {reinterpret_cast<const unsigned char*>(text.data()) + from, count};
}

struct Read {
    std::string line;
    std::int64_t position;
    bool operator==(const Read&) const = default;
};

// The lines of `text` pushed in pieces of `piece` bytes, up to the first
// empty one at its end.
std::vector<Read> ReadLines(const std::string& text, std::size_t piece)
{
    TextLines lines;
    std::vector<Read> reads;
    TextLine line;
    std::size_t fed = 0;
    std::span<const unsigned char> rest;
    while (reads.size() < 1000) {
        // A piece can hold several lines, and Take shortens rest by what it uses, so the next
        // piece waits until rest is empty.
        if (rest.empty() && fed < text.size()) {
            rest = Bytes(text, fed, std::min(piece, text.size() - fed));
            fed += rest.size();
        }
        // Already true while the last piece still has unread bytes; an empty text is at its end
        // from the start.
        const bool end = fed == text.size();
        if (!lines.Take(rest, end, line)) {
            EXPECT_TRUE(rest.empty());
            continue;
        }
        EXPECT_EQ(line.bytes[line.length], 0);
        reads.push_back({std::string(line.bytes.begin(), line.bytes.begin() + line.length), lines.Position()});
        // Empty lines also occur inside a text, so an empty line stops the loop only when its
        // position has reached the text's size.
        if (end && rest.empty() && line.length == 0 && lines.Position() >= static_cast<std::int64_t>(text.size()))
            break;
    }
    return reads;
}

void ExpectLines(const std::string& text, const std::vector<Read>& want)
{
    for (std::size_t piece : PieceSizes) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(ReadLines(text, piece), want);
    }
}

TEST(TextLines, DropsCarriageReturnsAndKeepsNul)
{
    // Positions count dropped bytes too: the first line ends at 3, and the second takes four bytes
    // to end at 7 although only two characters come out. The s suffix keeps the zero bytes in the
    // literals.
    ExpectLines("a\r\nb\rc\n\r\n\0x\n"s, {{"a", 3}, {"bc", 7}, {"", 9}, {"\0x"s, 12}, {"", 12}});
}

TEST(TextLines, LongLineIsReadAsSeveralWindows)
{
    // A window is 255 bytes. The first one is full before a line feed comes; the other 45
    // characters and the line feed bring the position to 301.
    ExpectLines(std::string(300, 'x') + "\n", {{std::string(255, 'x'), 255}, {std::string(45, 'x'), 301}, {"", 301}});
}

TEST(TextLines, LastLineWithoutLineFeedMovesPastTheEnd)
{
    // With no line feed the position moves on by a whole window, 3 + 255 = 258, although the text
    // has only 5 bytes.
    ExpectLines("ab\ncd", {{"ab", 3}, {"cd", 258}, {"", 258}});
}

TEST(TextLines, LinesAcrossPieces)
{
    std::vector<Read> want;
    std::string text;
    // Reaching 100000 bytes takes 850 lines, which stays below the 1000 reads at which ReadLines
    // stops.
    for (int i = 0; text.size() < 100000; ++i) {
        // Lengths run from 0 to 249, so with its CR LF a line takes at most 251 bytes and fits one
        // window. The position is filled in once the line is part of the text.
        want.push_back({std::string(static_cast<std::size_t>(i % 250), static_cast<char>('a' + i % 26)), 0});
        text += want.back().line + "\r\n";
        want.back().position = static_cast<std::int64_t>(text.size());
    }
    want.push_back({"", static_cast<std::int64_t>(text.size())});
    for (std::size_t piece : {std::size_t {1}, std::size_t {4093}, std::size_t {30000}}) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(ReadLines(text, piece), want);
    }
}

// A text cut off where more was to come (a failed read) keeps the lines of
// its last window: a line is taken once the window from its start is whole.
TEST(TextLines, LineWaitsForItsWholeWindowUnlessTheTextEnds)
{
    TextLines lines;
    TextLine line;
    const std::string text = "a\nb\n";
    std::span<const unsigned char> rest = Bytes(text, 0, text.size());
    // Both line feeds are there, but 4 bytes do not fill a window and the end is not announced, so
    // the bytes are kept as pending and the position stays.
    EXPECT_FALSE(lines.Take(rest, false, line));
    EXPECT_TRUE(rest.empty());
    EXPECT_EQ(lines.Pending(), 4u);
    EXPECT_EQ(lines.Position(), 0);
    ASSERT_TRUE(lines.Take(rest, true, line));
    EXPECT_EQ(std::string(line.bytes.begin(), line.bytes.begin() + line.length), "a");
    EXPECT_EQ(lines.Pending(), 2u);
    EXPECT_EQ(lines.Position(), 2);
}

// What the decoder makes of `text` pushed in pieces of `piece` bytes: each
// line that holds something, then how the text ended and where.
std::string Decode(const std::string& text, std::size_t piece, std::int64_t reach = BeginLineReach)
{
    UuTextDecoder decoder(reach);
    std::string seen;
    for (std::size_t fed = 0;;) {
        std::span<const unsigned char> rest = Bytes(text, fed, std::min(piece, text.size() - fed));
        fed += rest.size();
        const bool end = fed == text.size();
        UuTextDecoder::Line line;
        // Begin and Data each leave something to collect before the next Take; any other result
        // leaves the loop, either to fetch a piece or to finish.
        while ((line = decoder.Take(rest, end)) == UuTextDecoder::Line::Begin || line == UuTextDecoder::Line::Data) {
            if (line == UuTextDecoder::Line::Begin) {
                seen += "begin " + decoder.Name() + "|";
                continue;
            }
            unsigned char out[UuDecodeReach];
            decoder.Decode(out);
            seen += std::string(out, out + decoder.Count()) + "|";
        }
        if (line != UuTextDecoder::Line::More) {
            seen += std::to_string(static_cast<int>(line)) + " at " + std::to_string(decoder.Position());
            // The ending must stick: a further Take gives the same result again.
            EXPECT_EQ(decoder.Take(rest, end), line);
            return seen;
        }
        EXPECT_TRUE(rest.empty());
        EXPECT_FALSE(end);
    }
}

struct DecodeCase {
    const char* name;
    std::string text;
    std::string seen;
};

class UuTextDecoderPieces : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(UuTextDecoderPieces, DecodesTheSameInPiecesOfAnySize)
{
    const DecodeCase& c = GetParam();
    for (std::size_t piece : PieceSizes) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(Decode(c.text, piece), c.seen);
    }
}

// The length character # stands for 35 - 32 = 3 bytes. The next four give 24, 22, 9 and 35, whose
// six-bit groups join to 97, 98, 99, which is abc.
const std::string Abc = "#86)C\r\n`\r\nend\r\n";

std::string Repeat(const std::string& piece, int times)
{
    std::string out;
    while (times-- > 0)
        out += piece;
    return out;
}

// In Sound the two lines that start with a zero byte take 11 bytes, the begin line ends at 26, the
// data lines at 33 and 37, the terminator at 40 and the end line at 45. The signature is not
// counted. In DamagedAfterData the % announces 5 bytes, more than four characters can hold.
INSTANTIATE_TEST_SUITE_P(
    Texts, UuTextDecoderPieces,
    ::testing::Values(
        DecodeCase {"Sound", "\0skipped\n\0\nbegin 644 a b\r\n#86)C\r\n!80\n`\r\nend\r\nsignature\r\n"s,
                    "begin a b|abc|a|3 at 45"},
        // The 300 characters are taken as lines of 255 and 45: the second one
        // starts with a grave accent and so ends the data.
        DecodeCase {"LongLineIsSplit", "begin 644 a\nM" + std::string(60, '!') + std::string(239, '`') + "\nend\n",
                    "begin a|" + Repeat("\x04\x10\x41", 15) + "|3 at 317"},
        DecodeCase {"DamagedAfterData", "begin 644 a\n#86)C\n%86)C\n`\nend\n", "begin a|abc|4 at 24"},
        DecodeCase {"CutAfterTheTerminator", "begin 644 a\n#86)C\n`\n", "begin a|abc|4 at 20"},
        DecodeCase {"TextFirst", "hello\nbegin 644 a\n" + Abc, "5 at 6"},
        DecodeCase {"Empty", "", "5 at 0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UuTextDecoder, BeginLineMustStartWithinTheReach)
{
    // The begin line starts at offset 41, behind 40 zero bytes and a line feed. A reach of 42
    // still includes that offset, a reach of 41 does not, and the refusal leaves the position in
    // front of the line.
    const std::string text = std::string(40, '\0') + "\nbegin 644 a\n" + Abc;
    for (std::size_t piece : PieceSizes) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(Decode(text, piece, 42), "begin a|abc|3 at 68");
        EXPECT_EQ(Decode(text, piece, 41), "5 at 41");
    }
}

} // namespace
} // namespace zarn::test
