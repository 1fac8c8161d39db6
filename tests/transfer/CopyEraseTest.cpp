/*
 * Checks copying and erasing of files, both done in chunks of 30000 bytes. The tests run the real
 * operations in a fresh directory, then compare the files left there with the calls RecordingHost
 * kept. FaultyFiles counts operations, makes one of them fail or runs a hook before it, which lets
 * a test change a file in the middle of a copy. A failure must be told once, naming the file
 * concerned, and an erase that is refused must leave the data as it was.
 */
#include "transfer/CopyErase.h"

#include "platform/Interrupt.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/FaultyFiles.h"
#include "support/Recording.h"
#include "support/TestFiles.h"

namespace zarn::test {
namespace {

using Calls = std::vector<std::string>;

TEST(CopyFile, CopiesInChunksWithProgress)
{
    TestDir dir;
    std::string data = RandomBytes(30001);
    std::string in = dir.Write("in.bin", data);
    // Longer than the source, so the copy must cut the old contents off and not just write over
    // their start.
    std::string out = dir.Write("out.bin", std::string(70000, 'x'));
    RecordingHost host;
    FaultyFiles files;
    ASSERT_TRUE(CopyFile(host, in, out));
    EXPECT_EQ(ReadBytes(out), data);
    EXPECT_EQ(host.calls, (Calls {"OpenProgress 2001", "SetTotal 30001", "SetPosition 30000", "SetPosition 30001",
                                  "CloseProgress"}));
    // 30001 bytes are one full chunk and a last chunk of one byte.
    EXPECT_EQ(files.WriteSizes("out.bin"), (std::vector<std::size_t> {30000, 1}));
}

TEST(CopyFile, EmptySourceGivesEmptyDestination)
{
    TestDir dir;
    std::string in = dir.Write("in.bin", "");
    RecordingHost host;
    ASSERT_TRUE(CopyFile(host, in, dir.Path("out.bin")));
    EXPECT_TRUE(Exists(dir.Path("out.bin")));
    EXPECT_EQ(ReadBytes(dir.Path("out.bin")), "");
    // With nothing to copy there is a total of 0 and no position at all.
    EXPECT_EQ(host.calls, (Calls {"OpenProgress 2001", "SetTotal 0", "CloseProgress"}));
}

TEST(CopyFile, MissingSourceCreatesNoDestination)
{
    TestDir dir;
    RecordingHost host;
    EXPECT_FALSE(CopyFile(host, dir.Path("none"), dir.Path("out.bin")));
    // The source has to be opened before the destination is created, or a mistyped name would
    // leave an empty file or wipe an existing one.
    EXPECT_FALSE(Exists(dir.Path("out.bin")));
    EXPECT_EQ(host.calls, (Calls {"OpenProgress 2001", "ReportOpenReadError " + dir.Path("none"), "CloseProgress"}));
}

TEST(CopyFile, ASourceThatChangesWhileItIsReadFails)
{
    const struct {
        const char* name;
        void (*change)(const std::string& path);
    } changes[] = {
        {"Grown", [](const std::string& path) { WriteBytes(path, ReadBytes(path) + "more"); }},
        {"RewrittenInPlace",
         [](const std::string& path) {
             std::string bytes = ReadBytes(path);
             // Byte 9 belongs to the first chunk, which has been read by the time of the change.
             // The length stays the same too, so neither the size nor the later reads can give the
             // change away.
             bytes[9] ^= 1;
             WriteBytes(path, bytes);
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        TestDir dir;
        std::string in = dir.Write("in.bin", RandomBytes(70000));
        // Sets the file's times far back, so that the rewrite surely gives a different time even
        // where the file system's clock is coarse.
        const timespec old[2] = {{1600000000, 0}, {1600000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, in.c_str(), old, 0), 0);
        RecordingHost host;
        {
            FaultyFiles files;
            // Runs after the first 30000 of 70000 bytes have been read. The change goes through
            // the standard streams and so does not count as a read here.
            files.Before(FileOp::Read, 2, "in.bin", [&] { c.change(in); });
            EXPECT_FALSE(CopyFile(host, in, dir.Path("out.bin")));
        }
        EXPECT_EQ(host.Events(), (Calls {"OpenProgress 2001",
                                         "MessageBox 0x10 Operation failed.|" + in + " changed while it was read.",
                                         "CloseProgress"}));
    }
}

TEST(CopyFile, StopsAtTheNextChunkWithoutAReport)
{
    TestDir dir;
    std::string in = dir.Write("in.bin", RandomBytes(70000));
    RecordingHost host;
    // The request is made before the copy starts, so not even the first chunk may be written.
    platform::RequestStop(15);
    // EXPECT and not ASSERT: the test must go on to ClearStop, or the request would still stand
    // for the tests that follow.
    EXPECT_FALSE(CopyFile(host, in, dir.Path("out.bin")));
    platform::ClearStop();
    // A stop is not an error: the progress is closed and nothing is reported.
    EXPECT_EQ(host.Events(), (Calls {"OpenProgress 2001", "CloseProgress"}));
    EXPECT_EQ(ReadBytes(dir.Path("out.bin")), "");
}

struct FaultCase {
    const char* name;
    FileOp op;
    int nth;
    const char* file;
    // Replaces the result of the nth call: -1 fails, 0 ends the file early, and 10 is a write that
    // took only 10 bytes.
    std::int64_t result;
    const char* report;  // the report and the file it names
    std::size_t left;    // bytes the destination holds afterwards
};

class CopyFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(CopyFault, ReportsTheFileConcernedOnce)
{
    const FaultCase& c = GetParam();
    TestDir dir;
    std::string in = dir.Write("in.bin", RandomBytes(70000));
    RecordingHost host;
    FaultyFiles files;
    // Set after the source was written, and ReadBytes below does not use the file layer, so the
    // fault meets only CopyFile.
    files.Fail(c.op, c.nth, c.file, c.result);
    EXPECT_FALSE(CopyFile(host, in, dir.Path("out.bin")));
    EXPECT_EQ(host.CallsStartingWith("Report"), (Calls {std::string(c.report) + " " + dir.Path(c.file)}));
    EXPECT_EQ(host.calls.back(), "CloseProgress");
    EXPECT_EQ(ReadBytes(dir.Path("out.bin")).size(), c.left);
}

// 70000 bytes are read as 30000, 30000 and 10000. A fault in the second read or write therefore
// leaves 30000 bytes. In Shrunk the third read finds the end at 60000, short of the announced
// length, and that counts as a read error, not as a finished copy.
INSTANTIATE_TEST_SUITE_P(
    Faults, CopyFault,
    ::testing::Values(FaultCase {"Create", FileOp::Create, 1, "out.bin", -1, "ReportCreateError", 0},
                      FaultCase {"FirstRead", FileOp::Read, 1, "in.bin", -1, "ReportReadError", 0},
                      FaultCase {"SecondRead", FileOp::Read, 2, "in.bin", -1, "ReportReadError", 30000},
                      FaultCase {"Shrunk", FileOp::Read, 3, "in.bin", 0, "ReportReadError", 60000},
                      FaultCase {"Write", FileOp::Write, 2, "out.bin", -1, "ReportWriteError", 30000},
                      FaultCase {"ShortWrite", FileOp::Write, 1, "out.bin", 10, "ReportWriteError", 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EraseFile, OverwritesInChunksThenDeletes)
{
    TestDir dir;
    std::string name = dir.Write("victim", RandomBytes(75000));
    RecordingHost host;
    FaultyFiles files;
    EraseFile(host, name);
    EXPECT_FALSE(Exists(name));
    EXPECT_TRUE(host.calls.empty());
    // 75000 bytes are covered exactly, the last write cut to 15000 so that the file does not grow.
    EXPECT_EQ(files.WriteSizes("victim"), (std::vector<std::size_t> {30000, 30000, 15000}));
    // Without a sync the overwriting could remain in the system's cache while the old data stays
    // on the disk.
    EXPECT_EQ(files.Count(FileOp::Sync, "victim"), 1);
}

TEST(EraseFile, TellsItsProgressUpToTheWholeLength)
{
    TestDir dir;
    std::string name = dir.Write("victim", RandomBytes(75000));
    RecordingHost host;
    std::vector<std::int64_t> seen;
    EXPECT_TRUE(EraseFile(host, name, [&](std::int64_t done, std::int64_t total) {
        EXPECT_EQ(total, 75000);
        seen.push_back(done);
    }));
    // The callback comes after each chunk with the bytes done so far, so the last call equals the
    // total.
    EXPECT_EQ(seen, (std::vector<std::int64_t> {30000, 60000, 75000}));
    EXPECT_FALSE(Exists(name));
}

TEST(EraseFile, WritesOnesOverTheWholeLength)
{
    TestDir dir;
    std::string name = dir.Write("victim", RandomBytes(45000));
    RecordingHost host;
    FaultyFiles files;
    // The overwriting is finished before the delete is tried, so the file kept here shows its
    // result. At 45000 bytes the short second chunk is checked too.
    files.Fail(FileOp::Delete, 1, "victim");  // keep the file to look at it
    EraseFile(host, name);
    EXPECT_EQ(ReadBytes(name), std::string(45000, '\xFF'));
}

// With no bytes to cover, the file must still be deleted.
TEST(EraseFile, EmptyFileIsDeletedWithoutWrites)
{
    TestDir dir;
    std::string name = dir.Write("empty", "");
    RecordingHost host;
    FaultyFiles files;
    EraseFile(host, name);
    EXPECT_FALSE(Exists(name));
    EXPECT_TRUE(files.WriteSizes().empty());
}

// A file that is already gone needs no erasing, so this is no error, unlike a file that exists but
// cannot be opened.
TEST(EraseFile, MissingFileIsSilent)
{
    TestDir dir;
    RecordingHost host;
    EraseFile(host, dir.Path("none"));
    EXPECT_TRUE(host.calls.empty());
}

TEST(EraseFile, UnwritableFileIsReportedAndKept)
{
    TestDir dir;
    std::string name = dir.Write("ro", "keep");
    RecordingHost host;
    FaultyFiles files;
    // The refusal is injected and not made with file modes, which do not hold back root.
    files.Fail(FileOp::OpenReadWrite, 1);
    EraseFile(host, name);
    EXPECT_EQ(host.calls, (Calls {"ReportOpenEraseError " + name}));
    EXPECT_EQ(ReadBytes(name), "keep");
}

// Following the link would destroy a file the caller did not name. Both are refused as files that
// cannot be opened for erasing, and neither the link nor its target may change.
TEST(EraseFile, LinksAndDevicesAreRefusedAndLeftAlone)
{
    TestDir dir;
    std::string target = dir.Write("target", "precious");
    std::string link = dir.Path("link");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    RecordingHost host;
    EraseFile(host, link);
    EraseFile(host, "/dev/null");
    EXPECT_EQ(host.calls, (Calls {"ReportOpenEraseError " + link, "ReportOpenEraseError /dev/null"}));
    EXPECT_EQ(ReadBytes(target), "precious");
    // Exists follows the link, so this holds only while both the link and its target are there.
    EXPECT_TRUE(Exists(link));
    EXPECT_TRUE(Exists("/dev/null"));
}

TEST(EraseFile, FileWithOtherHardLinksIsRefusedAndLeftAlone)
{
    TestDir dir;
    std::string name = dir.Write("shared", "data under three names");
    for (const char* other : {"second", "third"})
        ASSERT_EQ(::link(name.c_str(), dir.Path(other).c_str()), 0);
    RecordingHost host;
    FaultyFiles files;
    EraseFile(host, name);
    // The file has three names, so the message counts the two besides the given one.
    EXPECT_EQ(host.calls, (Calls {"MessageBox 0x10 Operation failed.|" + name +
                                  " is not erased: it has 2 other hard link(s), and erasing it would destroy the "
                                  "data under those names too."}));
    // The links must be counted before the first write, since one chunk would already damage the
    // data under each name.
    EXPECT_TRUE(files.WriteSizes().empty());
    for (const char* each : {"shared", "second", "third"})
        EXPECT_EQ(ReadBytes(dir.Path(each)), "data under three names") << each;

    // Once the other names are gone, the file is erased as usual.
    for (const char* other : {"second", "third"})
        ASSERT_EQ(::unlink(dir.Path(other).c_str()), 0);
    // Drops the earlier refusal, so the check below sees only the second try.
    host.calls.clear();
    EraseFile(host, name);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_FALSE(Exists(name));
}

TEST(EraseFile, FailedWriteIsReportedAndFileKept)
{
    TestDir dir;
    std::string name = dir.Write("victim", RandomBytes(40000));
    RecordingHost host;
    FaultyFiles files;
    // The second write is the last 10000 of 40000 bytes. A file only partly overwritten must not
    // be deleted, or its old data would stay on the disk with no name to reach it by.
    files.Fail(FileOp::Write, 2);
    EraseFile(host, name);
    EXPECT_EQ(host.calls, (Calls {"ReportWriteError " + name}));
    EXPECT_TRUE(Exists(name));
}

} // namespace
} // namespace zarn::test
