/*
 * Drives each step in a table against two sources whose length cannot be learned, and checks that
 * it gives up with a single read error before reading data. The table wraps steps of differing
 * signatures in one callable taking host, source and destination, so one loop can run them all.
 * RecordingHost gathers the calls a step makes, while FaultyFiles plants the failing seek and
 * counts the reads.
 */
#include "transfer/StepFrame.h"

#include <gtest/gtest.h>

#include <functional>

#include "transfer/CompressSteps.h"
#include "transfer/CopyErase.h"
#include "transfer/HeaderSteps.h"
#include "transfer/Scrambler.h"
#include "transfer/Uuencode.h"
#include "support/FaultyFiles.h"
#include "support/Recording.h"
#include "support/TestFiles.h"
#include "transfer/Clock.h"

namespace zarn::test {
namespace {

using Step = std::function<bool(StepHost&, const std::string&, const std::string&)>;

struct StepCase {
    const char* name;
    Step run;
};

const StepCase Steps[] = {
    {"Copy", [](StepHost& h, const std::string& s, const std::string& d) { return CopyFile(h, s, d); }},
    {"AddHeader",
     [](StepHost& h, const std::string& s, const std::string& d) {
         return AddHeader(h, s, d, FillHeader(false, false, 0, "a", ""));
     }},
    {"StripHeader", [](StepHost& h, const std::string& s, const std::string& d) { return StripHeader(h, s, d); }},
    {"Compress", [](StepHost& h, const std::string& s, const std::string& d) { return CompressFile(h, s, d); }},
    {"Decompress", [](StepHost& h, const std::string& s, const std::string& d) { return DecompressFile(h, s, d); }},
    {"Scramble",
     [](StepHost& h, const std::string& s, const std::string& d) {
         std::uint16_t salt = 0;
         return ScrambleFile(h, s, d, "pw", salt);
     }},
    {"Descramble",
     [](StepHost& h, const std::string& s, const std::string& d) { return DescrambleFile(h, s, d, "pw", 7); }},
    {"UuEncode", [](StepHost& h, const std::string& s, const std::string& d) { return UuEncodeFile(h, s, d, "a"); }},
    {"UuDecode",
     [](StepHost& h, const std::string& s, const std::string& d) {
         std::string name;
         // This step answers with a number where the others answer with a bool; comparing it with
         // 0 fits it to the table's true for success.
         return UuDecodeFile(h, s, d, name, true) == 0;
     }},
};

// A source whose length cannot be taken is a read error in every step, never
// an empty result: a character device (it seeks to 0 whatever it yields) and a
// regular file whose seek fails.
TEST(SourceSize, UnknownLengthIsAReadErrorInEveryStep)
{
    TestDir dir;
    // A complete uuencoded text, so that for UuDecode the unknown length is the only thing left to
    // fail on.
    std::string file = dir.Write("in.bin", "begin 644 a\n#86)C\n`\nend\n");
    for (const StepCase& step : Steps) {
        for (bool device : {true, false}) {
            SCOPED_TRACE(std::string(step.name) + (device ? " /dev/urandom" : " failed seek"));
            RecordingHost host;
            FaultyFiles files;
            // Just the regular file needs a planted fault, on its first seek.
            if (!device)
                files.Fail(FileOp::Seek, 1, "in.bin");
            const std::string source = device ? "/dev/urandom" : file;
            EXPECT_FALSE(step.run(host, source, dir.Path("out")));
            EXPECT_EQ(host.CallsStartingWith("Report"), (std::vector<std::string> {"ReportReadError " + source}));
            EXPECT_TRUE(host.CallsStartingWith("SetTotal").empty());
            EXPECT_EQ(files.Count(FileOp::Read), 0);
            // Failing must not leave a progress display open.
            EXPECT_EQ(host.openProgress, 0);
        }
    }
}

} // namespace
} // namespace zarn::test
