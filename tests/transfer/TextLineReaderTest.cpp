/*
 * Checks the three things a ReadTextLine call yields: its result, the bytes in the line, and the
 * reader's position in the source. ReadAll gathers these for a whole text, and ExpectReads
 * compares them with a table. Two more tests drive the reader directly, one over a text long
 * enough to cross blocks and one with a failing read.
 */
#include "transfer/TextLineReader.h"

#include <gtest/gtest.h>

#include "support/FaultyFiles.h"
#include "support/TestFiles.h"

namespace zarn::test {
namespace {

struct Read {
    int result;
    std::string line;
    std::int64_t position;
};

// `limit` bounds the calls, so a reader that never reports the end fails the size comparison and
// does not hang the test.
std::vector<Read> ReadAll(const std::string& text, std::size_t limit = 10)
{
    TestDir dir;
    auto file = platform::FileHandle::OpenRead(dir.Write("text", text));
    TextLineReader reader(file);
    std::vector<Read> reads;
    TextLine line;
    while (reads.size() < limit) {
        int result = reader.ReadTextLine(line);
        // Cut by length and not at the first NUL, since a line may contain NUL bytes.
        reads.push_back({result, std::string(line.bytes.begin(), line.bytes.begin() + line.length),
                         reader.Position()});
        EXPECT_EQ(line.bytes[line.length], 0);
        // A result of 0 alone is no end, as an empty line gives it too. The position may lie
        // beyond the text, hence >=.
        if (result <= 0 && reader.Position() >= static_cast<std::int64_t>(text.size()))
            break;
    }
    return reads;
}

void ExpectReads(const std::vector<Read>& got, const std::vector<Read>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].result, want[i].result);
        EXPECT_EQ(got[i].line, want[i].line);
        EXPECT_EQ(got[i].position, want[i].position);
    }
}

TEST(TextLineReader, DropsCarriageReturnsAndKeepsNul)
{
    using namespace std::string_literals;
    // The result counts the bytes kept, the position the bytes consumed: "b\rc\n" gives 2 but
    // moves from 3 to 7.
    ExpectReads(ReadAll("a\r\nb\rc\n\r\n\0x\n"s),
                {{1, "a", 3}, {2, "bc", 7}, {0, "", 9}, {2, "\0x"s, 12}, {0, "", 12}});
}

TEST(TextLineReader, LongLineIsReadAsSeveralWindows)
{
    std::string text = std::string(300, 'x') + "\n";
    // The first window holds 255 characters with result 254. The remaining 45 and the line feed
    // take the position from 255 to 301.
    ExpectReads(ReadAll(text), {{254, std::string(255, 'x'), 255}, {45, std::string(45, 'x'), 301}, {0, "", 301}});
}

TEST(TextLineReader, LastLineWithoutLineFeedMovesPastTheEnd)
{
    // "cd" starts at 3 and moves the position a full window, to 3 + 255 = 258, though the text has
    // 5 bytes.
    ExpectReads(ReadAll("ab\ncd"), {{2, "ab", 3}, {254, "cd", 258}, {0, "", 258}});
}

TEST(TextLineReader, LinesAcrossBlockBoundaries)
{
    std::vector<std::string> lines;
    std::string text;
    for (int i = 0; text.size() < 100000; ++i) {
        // Lengths run from 0 to 249, so each line fits one window, and the changing letter shows
        // up a line read from the wrong place.
        lines.push_back(std::string(static_cast<std::size_t>(i % 250), static_cast<char>('a' + i % 26)));
        text += lines.back() + "\r\n";
    }
    TestDir dir;
    auto file = platform::FileHandle::OpenRead(dir.Write("text", text));
    TextLineReader reader(file);
    TextLine line;
    std::int64_t position = 0;
    for (const std::string& want : lines) {
        ASSERT_EQ(reader.ReadTextLine(line), static_cast<int>(want.size()));
        ASSERT_EQ(std::string(line.bytes.begin(), line.bytes.begin() + line.length), want);
        // The 2 are the CR and LF, which are consumed but not part of the line.
        position += static_cast<std::int64_t>(want.size() + 2);
        ASSERT_EQ(reader.Position(), position);
    }
    EXPECT_EQ(reader.ReadTextLine(line), 0);
}

TEST(TextLineReader, FailedReadGivesMinusOne)
{
    TestDir dir;
    FaultyFiles files;
    files.Fail(FileOp::Read, 1);
    auto file = platform::FileHandle::OpenRead(dir.Write("text", "a\n"));
    TextLineReader reader(file);
    TextLine line;
    EXPECT_EQ(reader.ReadTextLine(line), -1);
}

} // namespace
} // namespace zarn::test
