// When a new destination waits for the disk: before it replaces a file, when
// asked always, and before its source may be removed; never otherwise.
#include "transfer/NewDestination.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <string>
#include <vector>

#include "support/FaultyFiles.h"
#include "support/Recording.h"
#include "support/TestFiles.h"

namespace zarn::test {
namespace {

// The entries come in the directory's own order, unsorted. A folder that cannot be opened gives
// the same empty list as an empty one.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::string name = e->d_name; name != "." && name != "..")
                names.push_back(name);
        ::closedir(d);
    }
    return names;
}

// Empty `content` stands for no file at all: the folder must then be empty too, which tells it
// from a file of no bytes.
struct SyncCase {
    const char* name;
    bool oldFile;     // out.bin exists before
    bool syncAlways;
    bool syncFails;
    int syncs;             // of the new file; its secure erase after a failure syncs once more
    const char* content;   // out.bin afterwards
    const char* reported;  // "" or the report
};

class DestinationSync : public ::testing::TestWithParam<SyncCase> {};

// Takes one destination from Open to Commit and then looks at the disk, the sync count and the
// reports together.
TEST_P(DestinationSync, SyncsBeforeReplacingOrWhenAsked)
{
    const SyncCase& c = GetParam();
    TestDir dir;
    const std::string out = dir.Path("out.bin");
    if (c.oldFile)
        dir.Write("out.bin", "old data");
    RecordingHost host;
    FaultyFiles files;
    // Only the first sync of the new file fails. The one made by the secure erase goes through,
    // which is why the failing cases count 2.
    if (c.syncFails)
        files.Fail(FileOp::Sync, 1, ".new");
    {
        // The inner block ends the destination's life before the folder is looked at, so anything
        // its destructor does has been done by then.
        NewDestination destination(host, out, true);
        destination.SetSyncAlways(c.syncAlways);
        ASSERT_TRUE(destination.Open());
        // The answer must be right before Commit, from the old file's presence or the setting
        // alone.
        EXPECT_EQ(destination.SyncsAtCommit(), c.oldFile || c.syncAlways);
        ASSERT_TRUE(destination.Write("new data", 8));
        // Commit must fail exactly in the cases that expect a report.
        EXPECT_EQ(destination.Commit(platform::FileAttributes {}), std::string(c.reported).empty());
    }
    EXPECT_EQ(files.Count(FileOp::Sync, ".new"), c.syncs);
    EXPECT_EQ(ReadBytes(out), c.content);
    EXPECT_EQ(host.CallsStartingWith("Report"),
              std::string(c.reported).empty() ? std::vector<std::string> {}
                                              : std::vector<std::string> {std::string(c.reported) + " " + out});
    // Nothing is left beside the destination.
    EXPECT_EQ(Names(dir.Root()), std::string(c.content).empty() ? std::vector<std::string> {}
                                                                : std::vector<std::string> {"out.bin"});
}

// The last argument names each case after its first field; gtest needs these names unique and made
// of letters, digits or underscores. In FailedSyncKeepsTheOldFile, the failed sync comes before
// the replacement, so "old data" is still there afterwards.
INSTANTIATE_TEST_SUITE_P(
    Cases, DestinationSync,
    ::testing::Values(SyncCase {"NewNameWaitsForNothing", false, false, false, 0, "new data", ""},
                      SyncCase {"NewNameSyncedWhenAsked", false, true, false, 1, "new data", ""},
                      SyncCase {"ReplacementSyncedFirst", true, false, false, 1, "new data", ""},
                      SyncCase {"FailedSyncKeepsTheOldFile", true, false, true, 2, "old data", "ReportWriteError"},
                      SyncCase {"FailedSyncWhenAskedWritesNothing", false, true, true, 2, "", "ReportWriteError"}),
    [](const auto& info) { return std::string(info.param.name); });

// Shows that Commit looks at the name again and does not rely on what was true at Open.
TEST(DestinationSync, ANameTakenMeanwhileIsReplacedOnlyAfterTheSync)
{
    TestDir dir;
    const std::string out = dir.Path("out.bin");
    RecordingHost host;
    FaultyFiles files;
    NewDestination destination(host, out, true);
    ASSERT_TRUE(destination.Open());
    EXPECT_FALSE(destination.SyncsAtCommit());
    ASSERT_TRUE(destination.Write("new data", 8));
    // Put there after SyncsAtCommit has said no. Replacing this file without a sync could lose
    // both contents in a crash, hence the one sync counted below.
    dir.Write("out.bin", "appeared");
    ASSERT_TRUE(destination.Commit(platform::FileAttributes {}));
    EXPECT_EQ(files.Count(FileOp::Sync, ".new"), 1);
    EXPECT_EQ(ReadBytes(out), "new data");
}

// One host serves all three calls, so its list of reports shows that the success added none and
// each failure one.
TEST(DestinationSync, PersistFileSyncsTheFileOrReportsIt)
{
    TestDir dir;
    const std::string out = dir.Write("out.bin", "data");
    RecordingHost host;
    {
        // Each block has its own FaultyFiles, so counts and faults start afresh.
        FaultyFiles files;
        EXPECT_TRUE(PersistFile(host, out));
        EXPECT_EQ(files.Count(FileOp::Sync, "out.bin"), 1);
    }
    {
        FaultyFiles files;
        files.Fail(FileOp::Sync, 1, "out.bin");
        EXPECT_FALSE(PersistFile(host, out));
    }
    // A file that is not there is reported as a write error, just like a failed sync.
    EXPECT_FALSE(PersistFile(host, dir.Path("gone.bin")));
    EXPECT_EQ(host.CallsStartingWith("Report"),
              (std::vector<std::string> {"ReportWriteError " + out, "ReportWriteError " + dir.Path("gone.bin")}));
}

} // namespace
} // namespace zarn::test
