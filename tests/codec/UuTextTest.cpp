/*
 * Checks the pieces of uuencoding one by one: writing the begin and end lines, finding the begin
 * line, decoding the body, and turning data into lines. The reading tests wrap a string in a
 * TextLine and hand it to a fresh search or decoder, so that no state passes from one case to the
 * next. The writing test sends the same bytes through UuLineCarry and AppendUuLines in different
 * splits and expects identical text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "codec/UuText.h"

namespace zarn::test {
namespace {

using Bytes = std::vector<unsigned char>;

// The text must leave room in the line's buffer for the zero written behind it. The length comes
// from the string, so zero bytes inside the text count.
TextLine Line(const std::string& text)
{
    TextLine line;
    std::memcpy(line.bytes.data(), text.data(), text.size());
    line.length = text.size();
    line.bytes[text.size()] = 0;
    return line;
}

TEST(UuText, BeginAndEndLines)
{
    EXPECT_EQ(UuBeginLine("a b.zrn"), "begin 644 a b.zrn\r\n");
    // CR and LF each become an underscore, as either would break the begin line in two. Spaces in
    // a name stay.
    EXPECT_EQ(UuBeginLine("two\r\nlines"), "begin 644 two__lines\r\n");
    EXPECT_EQ(UuEndLines("by us"), "`\r\nend\r\nby us 2.00\r\n");
    // The text is cut to 255 characters before the suffix is added, so this line has 260
    // characters without its line end.
    EXPECT_EQ(UuEndLines(std::string(300, 's')), "`\r\nend\r\n" + std::string(255, 's') + " 2.00\r\n");
}

TEST(UuText, BeginSearchPassesNulLinesAndStopsAtAnyOther)
{
    // Letter case and the mode digits do not matter, and blanks behind the name are dropped, but a
    // name must be there. A line that starts with a zero byte is passed over, while an empty line
    // ends the search.
    struct Case {
        std::string line;
        UuBeginSearch::Line expected;
        std::string name;
    } cases[] = {
        {"begin 644 my file.txt \t", UuBeginSearch::Line::Begun, "my file.txt"},
        {"BEGIN 600 x", UuBeginSearch::Line::Begun, "x"},
        {"begin 644", UuBeginSearch::Line::NotUuencoded, ""},
        {"begun 644 x", UuBeginSearch::Line::NotUuencoded, ""},
        {std::string("\0begin 644 x", 12), UuBeginSearch::Line::Passed, ""},
        {"", UuBeginSearch::Line::NotUuencoded, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string name;
        EXPECT_EQ(UuBeginSearch().Take(Line(c.line), name), c.expected);
        EXPECT_EQ(name, c.name);
    }
}

TEST(UuText, BodyDecodesLinesThenWantsEndAfterTheTerminator)
{
    UuBodyDecoder body;
    // Take judges the line and sets Count; Decode then needs the same line again to write the
    // bytes out.
    TextLine data = Line("#86)C");
    ASSERT_EQ(body.Take(data), UuBodyDecoder::Line::Data);
    ASSERT_EQ(body.Count(), 3u);
    unsigned char out[UuDecodeReach] {};
    body.Decode(data, out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "abc");
    for (const std::string& terminator : {std::string("`"), std::string(""), std::string(" ")}) {
        // The end line is known by its first three letters in either case, so text may follow
        // them; a shorter line or an empty one is damage.
        for (const auto& [last, expected] : {std::pair {std::string("End of it"), UuBodyDecoder::Line::End},
                                             std::pair {std::string("en"), UuBodyDecoder::Line::Damaged},
                                             std::pair {std::string(""), UuBodyDecoder::Line::Damaged}}) {
            SCOPED_TRACE("[" + terminator + "] then [" + last + "]");
            UuBodyDecoder b;
            EXPECT_EQ(b.Take(Line(terminator)), UuBodyDecoder::Line::Terminator);
            EXPECT_EQ(b.Take(Line(last)), expected);
        }
    }
}

// A body line says what it holds: a length character of 0 to 45 bytes, and
// at least the characters they need. Fill and check characters may follow.
TEST(UuText, BodyLinesHoldWhatTheirLengthCharacterSays)
{
    using Kind = UuBodyDecoder::Line;
    // The count is the first character less 32, and each started group of three bytes needs one
    // character more than its bytes, four when full. M gives 45 bytes and 60 characters, so 59 are
    // too few. $ gives 4 bytes and needs 4 + 2 = 6. N would give 46, above the limit. The d of
    // directors would wrap to (100 - 32) mod 64 = 4 and has characters enough, so only the check
    // of the first character refuses it.
    const struct {
        std::string line;
        Kind kind;
        std::size_t count;
    } cases[] = {
        {"M" + std::string(60, '!'), Kind::Data, 45},
        {"M" + std::string(61, '!'), Kind::Data, 45},
        {"M" + std::string(59, '!'), Kind::Damaged, 0},
        {"N" + std::string(64, '!'), Kind::Damaged, 0},
        {"_" + std::string(84, '!'), Kind::Damaged, 0},
        {"!!!", Kind::Data, 1},
        {"!!", Kind::Damaged, 0},
        {"\"!!!", Kind::Data, 2},
        {"\"!!", Kind::Damaged, 0},
        {"#86)C", Kind::Data, 3},
        {"#86)C``", Kind::Data, 3},
        {"#86)", Kind::Damaged, 0},
        {"$" + std::string(6, '!'), Kind::Data, 4},
        {"$" + std::string(5, '!'), Kind::Damaged, 0},
        // Characters no encoder writes first, though (c - 32) mod 64 gives a count.
        {"directors final version 2026.txt.zrn", Kind::Damaged, 0},
        {"m" + std::string(60, '!'), Kind::Damaged, 0},
        {"\t" + std::string(60, '!'), Kind::Damaged, 0},
        {"\xCD" + std::string(60, '!'), Kind::Damaged, 0},
        {"\x7F" + std::string(60, '!'), Kind::Damaged, 0},
        // Terminators.
        {"`", Kind::Terminator, 0},
        {" ", Kind::Terminator, 0},
        {"", Kind::Terminator, 0},
        {std::string("\0M!!", 4), Kind::Terminator, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.line));
        UuBodyDecoder body;
        const TextLine line = Line(c.line);
        EXPECT_EQ(body.Take(line), c.kind);
        // The zeros listed for the other kinds are not compared.
        if (c.kind == Kind::Data) {
            EXPECT_EQ(body.Count(), c.count);
        }
    }
}

// The text of `data` after `first`, given as pieces of the sizes in `split`.
Bytes Lines(const Bytes& first, const Bytes& data, const std::vector<std::size_t>& split)
{
    // The carry starts out with first, so these bytes come before the data in the lines. The sizes
    // in split must add up to the size of data.
    UuLineCarry carry(first);
    Bytes text;
    std::size_t at = 0;
    for (std::size_t i = 0; i < split.size(); ++i) {
        const bool last = i + 1 == split.size();
        std::span<const unsigned char> piece(data.data() + at, split[i]);
        at += split[i];
        Bytes head;
        // Must come before the sizes are added up below: head is empty until the carried bytes are
        // handed on into it. The last piece is marked even when it is empty.
        carry.HandOn(piece, last, head);
        AppendUuLines(head, piece, UuLineCarry::LineBytes(head.size() + piece.size(), last), text);
    }
    return text;
}

TEST(UuText, LinesDoNotDependOnHowTheDataArrives)
{
    Bytes first(147);
    Bytes data(1000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 13);
    const Bytes whole = Lines(first, data, {1000});
    // 1147 bytes make 25 full lines of 45 and leave 22. The last line is its length character, the
    // groups for 22 bytes and CR LF.
    ASSERT_EQ(whole.size(), 1147 / 45 * UuMaxLineText + 1 + UuGroupChars(1147 % 45) + 2);
    // The first 147 bytes fill three lines and leave 12 over, so the splits meet a line in
    // different places. They include an empty piece at the start, one at the end, and single bytes
    // that arrive when only the last line is still open.
    const std::vector<std::size_t> splits[] = {
        {0, 1000}, {1, 999}, {44, 45, 46, 865}, {45, 955, 0}, {500, 500}, {998, 1, 1},
    };
    for (const auto& split : splits) {
        SCOPED_TRACE(::testing::PrintToString(split));
        EXPECT_EQ(Lines(first, data, split), whole);
    }
    // Without any bytes there is no line at all, not even an empty one.
    EXPECT_EQ(Lines({}, {}, {0}), Bytes {});
}

} // namespace
} // namespace zarn::test
