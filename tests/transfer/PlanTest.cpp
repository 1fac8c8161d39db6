/*
 * Checks the plans that encoding and decoding follow: which stages run and in what order, whether
 * a header is added or asked about, and which progress text is shown. Encoding plans come from a
 * request and an analysis of the source, decoding plans from the header in the analysis alone. The
 * last test compares two ways of drawing temporary names through the global RandomSeed, which it
 * resets before each so that both start from the same state.
 */
#include <gtest/gtest.h>

#include "codec/Generator.h"
#include "transfer/Plan.h"
#include "transfer/Clock.h"

namespace zarn::test {
namespace {

TEST(Plan, EncodingStagesHeaderAndProgressFollowTheRequest)
{
    struct Case {
        const char* what;
        bool compress, uuencode, askHeader, headerAnswer;
        const char* passphrase;
        Protection protection;
        bool uuencodedSource;
        std::vector<Stage> stages;
        // `header` stands for a header already decided on, `asked` for one still left to the user;
        // no row sets both.
        bool header, asked;
        std::uint16_t progress;
    } cases[] = {
        {"plain copy, no header", false, false, false, false, "", Protection::Scramble, false, {}, false, false, 2001},
        {"header by answer", false, false, false, true, "", Protection::Scramble, false, {Stage::AddHeader}, true,
         false, 2001},
        {"header asked", false, true, true, false, "", Protection::Scramble, true,
         {Stage::UuDecode, Stage::AddHeader, Stage::UuEncode}, false, true, 2011},
        {"compress and scramble", true, false, true, false, "pw", Protection::Scramble, false,
         {Stage::Compress, Stage::Scramble, Stage::AddHeader}, true, false, 2002},
        {"encrypt, uuencode", false, true, false, false, "pw", Protection::Encrypt, false,
         {Stage::Encrypt, Stage::AddHeader, Stage::UuEncode}, true, false, 2014},
        {"scramble alone", false, false, false, false, "pw", Protection::Scramble, false,
         {Stage::Scramble, Stage::AddHeader}, true, false, 2003},
    };
    // The rows show when the question is dropped: "compress and scramble" wants to ask, yet gets
    // its header unasked, while "header asked" changes no data that way and keeps the question.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TransferRequest request;
        request.source = "/d/in.txt";
        request.destination = "/e/out.uue";
        request.compress = c.compress;
        request.uuencode = c.uuencode;
        request.askHeader = c.askHeader;
        request.headerAnswer = c.headerAnswer;
        request.passphrase = c.passphrase;
        request.protection = c.protection;
        SourceAnalysis analysis;
        analysis.uuencoded = c.uuencodedSource;
        const Plan plan = EncodePlan(request, analysis);
        EXPECT_EQ(plan.stages, c.stages);
        // While the question is open, the value of plan.header does not matter here, so it counts
        // only when nothing is asked.
        EXPECT_EQ(plan.header && !plan.askHeader, c.header);
        EXPECT_EQ(plan.askHeader, c.asked);
        EXPECT_EQ(plan.progressText, c.progress);
        EXPECT_EQ(plan.headerName, "in.txt");
        // True picks the destination's name and false the source's, both without their folder.
        EXPECT_EQ(plan.BeginLineName(true), "out.uue");
        EXPECT_EQ(plan.BeginLineName(false), "in.txt");
    }
}

TEST(Plan, DecodingFollowsTheHeader)
{
    SourceAnalysis analysis;
    analysis.hasHeader = analysis.uuencoded = true;
    analysis.header = FillHeader(true, true, 7, "x", "");
    Plan plan = DecodePlan(analysis);
    EXPECT_EQ(plan.stages, (std::vector<Stage> {Stage::UuDecode, Stage::StripHeader, Stage::Descramble,
                                                Stage::Decompress}));
    EXPECT_EQ(plan.progressText, 2007);
    EXPECT_FALSE(plan.checked);
    // The same analysis is used again. hasHeader stays set, so StripHeader remains, while clearing
    // uuencoded takes UuDecode out of the plan.
    analysis.uuencoded = false;
    analysis.header = FillHeader(false, false, 0, "x", "");
    analysis.header.ScramblingMethod = Encrypted;
    // Has to be set before DecodePlan runs, as the plan is built from the header as it stands at
    // that call.
    analysis.header.SetStoredCheck(5);
    plan = DecodePlan(analysis);
    EXPECT_EQ(plan.stages, (std::vector<Stage> {Stage::StripHeader, Stage::Decrypt}));
    EXPECT_EQ(plan.progressText, 2015);
    EXPECT_TRUE(plan.checked);
}

// The names a run's steps make cost what the stream draws in their place.
TEST(Plan, NamingTemporariesDrawsWhatTheStreamDraws)
{
    for (Temporaries run : {Temporaries::Probe, Temporaries::Encode, Temporaries::Decode}) {
        // Each of the three passes starts from the same seed, so equal end values mean that
        // equally many draws were made.
        RandomSeed = 99;
        const std::vector<std::string> names = NameTemporaries(run);
        const std::uint32_t named = RandomSeed;
        RandomSeed = 99;
        DrawTemporaryNames(run);
        EXPECT_EQ(RandomSeed, named);
        // One name for each prefix, so the loop below can take the number of names as the number
        // of draws.
        ASSERT_EQ(names.size(), TemporaryPrefixes(run).size());
        RandomSeed = 99;
        // Each name costs exactly one draw: three names must leave the seed where three calls
        // leave it. The numbers themselves are not needed.
        for (std::size_t i = 0; i < names.size(); ++i)
            (void)RandomBelow(30000);
        EXPECT_EQ(RandomSeed, named);
    }
}

} // namespace
} // namespace zarn::test
