#include "transfer/SourceAnalysis.h"

#include <gtest/gtest.h>

#include "codec/UuText.h"
#include "transfer/StreamFixture.h"

namespace zarn::test {
namespace {

// The stream looks for a begin line as far as the steps do, and no further.
TEST(StreamProbe, LooksForABeginLineWithinTheStepsReach)
{
    const std::string body = "begin 644 far.txt\n#:&D*\n`\nend\n";
    struct Case {
        const char* name;
        std::size_t lead;  // bytes of NUL-led lines (passed over) before the begin line
        bool uuencoded;
    } cases[] = {
        {"Near", 1000, true},
        {"JustInside", static_cast<std::size_t>(BeginLineReach) - 100, true},
        {"Beyond", static_cast<std::size_t>(BeginLineReach) + 5000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string lines;
        while (lines.size() < c.lead)
            lines += std::string("\0\n", 2);
        MemoryInput source(lines + body, 65536, false);
        stream::ReplayInput input(source);
        SourceAnalysis kind;
        ASSERT_TRUE(stream::ProbeStream(input, kind));
        EXPECT_EQ(kind.uuencoded, c.uuencoded);
        EXPECT_EQ(kind.beginLineName, c.uuencoded ? "far.txt" : "");
    }
}

// The uuencoded text of `bytes`, as the program writes it.
std::string UuText(const std::string& bytes)
{
    std::vector<unsigned char> text;
    const std::span<const unsigned char> data(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    AppendUuLines({}, data, data.size(), text);
    return UuBeginLine("x.zrn") + std::string(text.begin(), text.end()) + UuEndLines("by us");
}

// A header a few bytes into the decoded data is damage; beyond the first 144
// bytes, or without Reserved1 0 and FormatId 1 behind the magic, the text is
// plain uuencoded data.
TEST(StreamProbe, AHeaderBehindLeadingBytesIsADamagedText)
{
    const std::string header = std::string("ZARN\0\x01\x02\x01", 8) + std::string(HeaderSize - 8, '\0');
    const std::string data = header + std::string(500, 'd');
    const struct {
        const char* name;
        std::string decoded;
        bool damaged;
    } cases[] = {
        {"AtTheStart", data, false},
        {"OneByteIn", "j" + data, true},
        {"ALineIn", std::string(45, 'j') + data, true},
        {"144BytesIn", std::string(144, 'j') + data, true},
        {"145BytesIn", std::string(145, 'j') + data, false},
        {"OnlyTheMagic", "Notes on ZARN, the tool" + std::string(300, '.'), false},
        {"OtherFormat", "j" + std::string("ZARN\0\x02", 6) + std::string(200, '\0'), false},
        {"ShortText", std::string("jZARN\0\x01", 7), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryInput source(UuText(c.decoded), 65536, false);
        stream::ReplayInput input(source);
        SourceAnalysis kind;
        ASSERT_TRUE(stream::ProbeStream(input, kind));
        EXPECT_EQ(kind.damaged, c.damaged);
        EXPECT_EQ(kind.uuencoded, !c.damaged);
        EXPECT_EQ(kind.hasHeader, c.decoded == data);
    }
}

} // namespace
} // namespace zarn::test
