#include "transfer/SourceAnalysis.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace zarn::test
