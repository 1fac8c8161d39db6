// The checks the dialog and zarn-cli both make on a destination.
#include "transfer/DestinationChecks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/TestFiles.h"
#include "transfer/DialogTexts.h"

namespace zarn::test {
namespace {

// A refusal is the id of the text to show, and 0 means the destination may be used.
TEST(DestinationChecks, RefusesAnEmptyNameAndTheSourceUnderAnyName)
{
    TestDir dir;
    const std::string source = dir.Write("source.txt", "data");
    // Both links differ from the source by name but lead to the same file, so comparing names
    // alone would let a run write over its own source.
    ASSERT_EQ(::link(source.c_str(), dir.Path("hard").c_str()), 0);
    ASSERT_EQ(::symlink(source.c_str(), dir.Path("soft").c_str()), 0);
    EXPECT_EQ(DestinationRefusal(source, ""), NoDestinationText);
    EXPECT_EQ(DestinationRefusal(source, source), SameNamesText);
    EXPECT_EQ(DestinationRefusal(source, dir.Path("hard")), SameNamesText);
    EXPECT_EQ(DestinationRefusal(source, dir.Path("soft")), SameNamesText);
    EXPECT_EQ(DestinationRefusal(source, dir.Path("new.zrn")), 0);
    // A name that is not there yet is no other name of the source.
    EXPECT_EQ(DestinationRefusal(dir.Path("missing"), dir.Path("missing2")), 0);
}

// Each kind of entry is made for real and must be told apart by name alone.
TEST(DestinationChecks, TellWhatANameHolds)
{
    TestDir dir;
    const std::string file = dir.Write("file", "x");
    // Nobody holds the other end of this pipe, so a check that opened it in blocking mode would
    // hang.
    ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
    // The link's target does not exist, yet the name itself is taken; it must count as a file and
    // not as nothing.
    ASSERT_EQ(::symlink(dir.Path("nowhere").c_str(), dir.Path("dangling").c_str()), 0);
    struct Case {
        std::string name;
        TakenBy taken;
    } cases[] = {
        {dir.Path("missing"), TakenBy::Nothing}, {dir.Root(), TakenBy::Folder},
        {dir.Path("fifo"), TakenBy::Stream},     {"/dev/null", TakenBy::Stream},
        {file, TakenBy::File},                   {dir.Path("dangling"), TakenBy::File},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DestinationTakenBy(c.name), c.taken);
    }
}

} // namespace
} // namespace zarn::test
