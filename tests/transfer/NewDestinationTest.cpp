/*
 * Runs WriteDestination on real files in a temporary folder and checks what the destination's name
 * holds afterwards. The main test is table driven: each row prepares that name, brings in at most
 * one fault, and gives the expected result. Faults come from StopDuring or from a stop requested
 * before the call, and the stop is cleared before the checks so that it cannot reach the next
 * case. The other tests cover mode and time, a large file, a FIFO, and two runs racing for one
 * name.
 */
#include "transfer/CopyErase.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/Interrupt.h"
#include "support/FaultyFiles.h"
#include "support/Recording.h"
#include "support/TestFiles.h"

namespace zarn::test {
namespace {

// What lies at the destination's name before the final step runs.
enum class Before { Nothing, OldFile, LinkToVictim, DanglingLink };
// What goes wrong while it runs.
enum class Fault { None, DiskFull, RenameFails, Stop, StopAfterSync, StopAfterRename };

struct DestinationCase {
    const char* name;
    Before before;
    bool overwrite;
    Fault fault;
    bool done;                // the step succeeds
    const char* destination;  // what the destination's name holds afterwards ("" for the old bytes)
};

// The table's cases run as the suite Cases/FinalStep, so the plain TESTs below can share the name
// without mixing fixtures.
class FinalStep : public ::testing::TestWithParam<DestinationCase> {};

// Requests a stop once the new file is synced and closed, or once it is renamed into place.
class StopDuring : public FaultyFiles {
public:
    explicit StopDuring(test::Fault fault) : fault_(fault) {}
    // The handle is kept so that Close can tell the new file from other files closed during the
    // step, such as the source.
    platform::Handle CreateNew(const std::string& path) override { return made_ = FaultyFiles::CreateNew(path); }
    bool Close(platform::Handle handle) override
    {
        // The real close comes first, so the stop falls after the new file is closed and before it
        // is renamed.
        const bool closed = FaultyFiles::Close(handle);
        if (fault_ == test::Fault::StopAfterSync && handle == made_)
            platform::RequestStop(15);
        return closed;
    }
    bool Rename(const std::string& from, const std::string& to, bool replace) override
    {
        // The rename has already taken effect when the stop is requested, which is why the table
        // expects this case to succeed.
        const bool renamed = FaultyFiles::Rename(from, to, replace);
        if (fault_ == test::Fault::StopAfterRename)
            platform::RequestStop(15);
        return renamed;
    }

private:
    test::Fault fault_;
    platform::Handle made_ = platform::NoHandle;
};

// Sorted, because readdir gives no fixed order. A folder that cannot be opened gives an empty
// list.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::string name = e->d_name; name != "." && name != "..")
                names.push_back(name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST_P(FinalStep, LeavesTheOldDestinationUnlessTheNewOneIsWhole)
{
    const DestinationCase& c = GetParam();
    TestDir dir;
    const std::string source = dir.Write("in.bin", "new data");
    const std::string victim = dir.Write("victim", "not ours to touch");
    const std::string out = dir.Path("out.bin");
    switch (c.before) {
    case Before::Nothing: break;
    case Before::OldFile: dir.Write("out.bin", "old data"); break;
    case Before::LinkToVictim: ASSERT_EQ(::symlink(victim.c_str(), out.c_str()), 0); break;
    // The target does not exist. A write that followed the link would create "nowhere" in the
    // folder, and the listing at the end would show it.
    case Before::DanglingLink: ASSERT_EQ(::symlink("nowhere", out.c_str()), 0); break;
    }
    // lstat looks at a link itself, not at its target. With nothing there it fails and the struct
    // stays zeroed.
    struct stat before {};
    ::lstat(out.c_str(), &before);

    RecordingHost host;
    // WriteDestination is not handed this object, so it has to exist before the call and outlive
    // it.
    StopDuring faults(c.fault);
    if (c.fault == Fault::DiskFull)
        faults.Fail(FileOp::Write, 1, ".new");
    if (c.fault == Fault::RenameFails)
        faults.Fail(FileOp::Rename, 1);
    // Requested before the call, so the step starts with a stop already pending.
    if (c.fault == Fault::Stop)
        platform::RequestStop(2);
    const bool done = WriteDestination(host, source, out, c.overwrite, platform::AttributesOf(source));
    platform::ClearStop();

    EXPECT_EQ(done, c.done);
    // Writing through the planted link would change these bytes. Together with the check of the
    // destination, this shows that the link was replaced and not followed.
    EXPECT_EQ(ReadBytes(victim), "not ours to touch");
    if (*c.destination) {
        EXPECT_EQ(ReadBytes(out), c.destination);
    } else {
        struct stat after {};
        ASSERT_EQ(::lstat(out.c_str(), &after), c.before == Before::Nothing ? -1 : 0);
        // An equal inode means the very same file or link is still there, not a copy with equal
        // bytes. With nothing there before, both structs are zeroed and compare equal.
        EXPECT_EQ(after.st_ino, before.st_ino);
        if (c.before == Before::OldFile) {
            EXPECT_EQ(ReadBytes(out), "old data");
        }
    }
    // Nothing else was left in the folder: the new file is gone on every path.
    std::vector<std::string> expected {"in.bin", "victim"};
    // Inserting at position 1 keeps the list sorted as Names returns it: in.bin, out.bin, victim.
    if (c.done || c.before != Before::Nothing)
        expected.insert(expected.begin() + 1, "out.bin");
    EXPECT_EQ(Names(dir.Root()), expected);
}

const DestinationCase destinationCases[] = {
    {"New", Before::Nothing, false, Fault::None, true, "new data"},
    {"ReplacedWithConsent", Before::OldFile, true, Fault::None, true, "new data"},
    {"AppearedWithoutConsent", Before::OldFile, false, Fault::None, false, ""},
    {"PlantedLinkWithoutConsent", Before::LinkToVictim, false, Fault::None, false, ""},
    {"PlantedLinkReplacedNotFollowed", Before::LinkToVictim, true, Fault::None, true, "new data"},
    {"DanglingLinkWithoutConsent", Before::DanglingLink, false, Fault::None, false, ""},
    {"DiskFullKeepsOld", Before::OldFile, true, Fault::DiskFull, false, ""},
    {"FailedRenameKeepsOld", Before::OldFile, true, Fault::RenameFails, false, ""},
    {"InterruptKeepsOld", Before::OldFile, true, Fault::Stop, false, ""},
    {"InterruptAfterTheSyncKeepsOld", Before::OldFile, true, Fault::StopAfterSync, false, ""},
    {"InterruptAfterTheRenameSucceeds", Before::OldFile, true, Fault::StopAfterRename, true, "new data"},
    {"DiskFullLeavesNothing", Before::Nothing, false, Fault::DiskFull, false, ""},
};
// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FinalStep, ::testing::ValuesIn(destinationCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FinalStep, TakesTheSourcesModeAndTimeWithoutSetIdBits)
{
    TestDir dir;
    const std::string source = dir.Write("in.bin", "data");
    ASSERT_EQ(::chmod(source.c_str(), 04640), 0);
    // UTIME_OMIT leaves the access time alone. The nonzero nanoseconds show a copy that keeps
    // whole seconds only.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
    RecordingHost host;
    ASSERT_TRUE(WriteDestination(host, source, dir.Path("out"), false, platform::AttributesOf(source)));
    struct stat st {};
    ASSERT_EQ(::stat(dir.Path("out").c_str(), &st), 0);
    // The mask keeps the set-id bits, so a mode copied whole would show as 04640 and fail.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);

    // A source without a mode of its own (a pipe) gives a private file.
    ASSERT_TRUE(WriteDestination(host, source, dir.Path("piped"), false, platform::FileAttributes {}));
    ASSERT_EQ(::stat(dir.Path("piped").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// Past 32 MiB the file goes to storage while it is written: the bytes stay whole.
TEST(FinalStep, ALargeFileIsWrittenWhole)
{
    TestDir dir;
    // 73,412,665 bytes: more than two spans of 32 MiB, with an odd remainder at the end.
    const std::string bytes = RandomBytes((70 << 20) + 12345);
    const std::string source = dir.Write("in.bin", bytes);
    RecordingHost host;
    ASSERT_TRUE(WriteDestination(host, source, dir.Path("out"), false, platform::AttributesOf(source)));
    // Compared inside EXPECT_TRUE so that a failure does not print 70 MiB of bytes.
    EXPECT_TRUE(ReadBytes(dir.Path("out")) == bytes);
}

TEST(FinalStep, WritesAFifoDirectly)
{
    TestDir dir;
    const std::string source = dir.Write("in.bin", "through the pipe");
    const std::string fifo = dir.Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::alarm(10);
    std::string received;
    // The open blocks until a writer opens the FIFO, and read returns 0 once the writer has closed
    // it. If no writer ever comes, the alarm ends the process instead of letting join hang.
    std::thread reader([&] {
        int fd = ::open(fifo.c_str(), O_RDONLY);
        char buffer[64];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            received.append(buffer, static_cast<std::size_t>(n));
        ::close(fd);
    });
    RecordingHost host;
    bool done = false;
    // The writer's open fails until the reader has opened its end.
    for (int attempt = 0; attempt < 500 && !done; ++attempt) {
        host.calls.clear();
        done = WriteDestination(host, source, fifo, false, platform::AttributesOf(source));
        if (!done)
            ::usleep(2000);
    }
    reader.join();
    ::alarm(0);
    EXPECT_TRUE(done);
    EXPECT_EQ(received, "through the pipe");
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    // Still a FIFO: the bytes went through it, and no regular file was renamed over it, although
    // overwrite was false.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// Neither run may overwrite, so whichever places its file first makes the other fail. The loser
// must also leave no file of its own behind.
TEST(FinalStep, OfTwoRunsWithoutConsentOneWinsWhole)
{
    TestDir dir;
    const std::string a = dir.Write("a", std::string(200000, 'a'));
    const std::string b = dir.Write("b", std::string(200000, 'b'));
    const std::string out = dir.Path("out");
    bool doneA = false, doneB = false;
    {
        RecordingHost hostA, hostB;
        std::thread first([&] { doneA = WriteDestination(hostA, a, out, false, platform::AttributesOf(a)); });
        doneB = WriteDestination(hostB, b, out, false, platform::AttributesOf(b));
        // doneA is written by the other thread and may be read only after this join.
        first.join();
    }
    EXPECT_NE(doneA, doneB);
    EXPECT_EQ(ReadBytes(out), doneA ? ReadBytes(a) : ReadBytes(b));
    EXPECT_EQ(Names(dir.Root()), (std::vector<std::string> {"a", "b", "out"}));
}

} // namespace
} // namespace zarn::test
