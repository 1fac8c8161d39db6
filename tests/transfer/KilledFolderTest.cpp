// What a run killed while it builds or removes its private folder leaves, and
// what the next start's sweep makes of it.

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "transfer/Leftovers.h"
#include "platform/PrivateFolders.h"
#include "support/OwnNamespaces.h"
#include "support/TestFiles.h"

namespace zarn::test {
namespace {

using platform::LockName;
using platform::MarkerName;

// The entries under /tmp and /dev/shm that look like a run's folder, built or being built.
std::string RunFoldersLeft()
{
    // The paths are joined with spaces for the failure message; an empty string means that nothing
    // is left.
    std::string found;
    for (const char* base : {"/tmp", "/dev/shm"})
        for (const auto& entry : std::filesystem::directory_iterator(base)) {
            const std::string name = entry.path().filename().string();
            // Only the beginnings are compared, which is looser than the sweep's own shapes, so a
            // badly named leftover is found too.
            if (name.rfind("zarn-", 0) == 0 || name.rfind(".zarn-", 0) == 0)
                found += entry.path().string() + " ";
        }
    return found;
}

// The shape is ".zarn-new-" and exactly six letters or digits. The cases miss it by a seventh
// letter, a dot among the six, the leading dot, the missing end and another word.
TEST(KilledFolder, OnlyTheExactStagingShapeIsAFolderBeingBuilt)
{
    const std::pair<const char*, bool> cases[] = {
        {".zarn-new-aB3dE9", true},  {".zarn-new-abcdefg", false}, {".zarn-new-abc.ef", false},
        {"zarn-new-abcdef", false},  {".zarn-new-", false},        {".zarn-old-abcdef", false},
    };
    for (const auto& [name, shaped] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(platform::HasStagingFolderShape(name), shaped);
        // None of these may pass for a finished folder either, whose names look like
        // "zarn-7-eeeeee".
        EXPECT_FALSE(platform::HasPrivateFolderShape(name));
    }
}

// A folder as a run may leave it, or as a user may have one of the same look.
struct HuskCase {
    const char* name;
    const char* folder;          // under /tmp
    unsigned mode;
    bool lock;                   // holds a lock file
    const char* marker;          // the marker's bytes; nullptr: none
    const char* other;           // another file in it; nullptr: none
    bool held;                   // the lock is held by a live process
    bool swept;
};

// A folder is swept when its name has one of the two shapes, only its owner may enter, nobody
// holds its lock and it contains nothing beyond the lock and the marker. Each case that stays
// breaks one of these conditions and keeps the others, so a failure points to the check that is
// missing.
const HuskCase huskCases[] = {
    {"StagingEmpty", ".zarn-new-aaaaaa", 0700, false, nullptr, nullptr, false, true},
    {"StagingWithItsLock", ".zarn-new-bbbbbb", 0700, true, nullptr, nullptr, false, true},
    {"StagingWithAHalfMarker", ".zarn-new-cccccc", 0700, true, "ZARN pr", nullptr, false, true},
    {"StagingComplete", ".zarn-new-dddddd", 0700, true, "ZARN private folder\n", nullptr, false, true},
    {"ShapedWithOnlyItsLock", "zarn-7-eeeeee", 0700, true, nullptr, nullptr, false, true},
    {"ShapedEmpty", "zarn-7-ffffff", 0700, false, nullptr, nullptr, false, true},
    {"StagingOfALiveRun", ".zarn-new-gggggg", 0700, true, nullptr, nullptr, true, false},
    {"ShapedOfALiveRunRemovingIt", "zarn-7-hhhhhh", 0700, true, nullptr, nullptr, true, false},
    {"StagingHoldingAFileOfTheUser", ".zarn-new-iiiiii", 0700, true, nullptr, "notes.txt", false, false},
    {"ShapedHoldingAFileOfTheUser", "zarn-7-jjjjjj", 0700, true, nullptr, "notes.txt", false, false},
    {"StagingOthersMayEnter", ".zarn-new-kkkkkk", 0755, false, nullptr, nullptr, false, false},
    {"ShapedOthersMayEnter", "zarn-7-llllll", 0755, false, nullptr, nullptr, false, false},
    {"AlmostTheStagingShape", ".zarn-new-mmmmmmm", 0700, false, nullptr, nullptr, false, false},
};

// All the folders are made first and swept in one go, so a folder that must stay cannot stop the
// sweep from reaching the rest. The body returns its failures as text; no value at all means that
// the namespaces were refused.
TEST(KilledFolder, AHuskIsSweptOnlyWhenItHoldsNothingButItsOwnFreeLock)
{
    auto failures = InOwnNamespaces([] {
        Checks check;
        std::vector<int> held;
        for (const HuskCase& c : huskCases) {
            const std::string folder = std::string("/tmp/") + c.folder;
            // The mode is set again by chmod because mkdir applies the umask: under 077, a folder
            // made with 0755 would come out as 0700 and test nothing.
            check.Expect(::mkdir(folder.c_str(), 0700) == 0 && ::chmod(folder.c_str(), c.mode) == 0,
                         std::string(c.name) + ": not made");
            if (c.lock) {
                const int fd = ::open((folder + "/" + LockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
                // The lock belongs to this open descriptor and lasts until it is closed, so it is
                // kept open over the sweep. Such a lock also shuts out another descriptor of the
                // same process, so this process can play the live run. A lock file that is not
                // held is closed at once and stays behind free.
                if (c.held && ::flock(fd, LOCK_EX) == 0)
                    held.push_back(fd);
                else
                    ::close(fd);
            }
            if (c.marker)
                WriteBytes(folder + "/" + MarkerName, c.marker);
            if (c.other)
                WriteBytes(folder + "/" + c.other, "the user's notes");
        }
        EraseLeftovers();
        for (const HuskCase& c : huskCases) {
            const std::string folder = std::string("/tmp/") + c.folder;
            // True when the folder is gone and should be, or is there and should be.
            check.Expect(std::filesystem::exists(folder) != c.swept,
                         std::string(c.name) + (c.swept ? ": left" : ": swept"));
            // It is not enough that the folder stays: the user's file in it must be unchanged.
            if (c.other && !c.swept)
                check.Expect(ReadBytes(folder + "/" + c.other) == "the user's notes", std::string(c.name) + ": changed");
        }
        // Released only now, after the sweep and the checks.
        for (int fd : held)
            ::close(fd);
        return check.text;
    });
    if (!failures)
        GTEST_SKIP() << "mount and PID namespaces are refused here";
    EXPECT_EQ(*failures, "");
}

// Untraced is kept apart from the other two because it says something about the system and nothing
// about the run.
enum class TracedRun { Killed, Ended, Untraced };

// Runs `body` in a child traced by this process and kills it with SIGKILL as
// it enters its `nth` system call; Ended when it ran to its end before that.
TracedRun KillAtSystemCall(int nth, const std::function<void()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        // If tracing is refused, the child exits without ever stopping, which the parent sees as
        // Untraced. Otherwise it stops itself, so that the parent can set its options before
        // `body` makes any call.
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            ::_exit(2);
        ::raise(SIGSTOP);
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // TRACESYSGOOD marks the stops at system calls so that they differ from a real SIGTRAP, and
    // EXITKILL takes the child along if this process dies.
    if (!WIFSTOPPED(status) ||
        ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return TracedRun::Untraced;
    }
    int entered = 0;
    int pass = 0;  // the signal to pass on when the child goes on
    for (;;) {
        ::ptrace(PTRACE_SYSCALL, child, nullptr, pass);
        // Cleared after each use, so that a signal is delivered once and not again at the next
        // call.
        pass = 0;
        if (::waitpid(child, &status, 0) != child || WIFEXITED(status) || WIFSIGNALED(status))
            return TracedRun::Ended;
        // SIGTRAP is 5, so a stop at a system call reads 133. Anything else is a signal meant for
        // the child; it is handed on and not counted.
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            pass = WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info info {};
        // Each call stops the child twice, on entry and on return, and only this request tells
        // which of them it is. Where the kernel does not know it, the run counts as untraced.
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return TracedRun::Untraced;
        }
        // Returns are not counted. On entry the call has not been carried out yet, so killing at
        // call 5 leaves the disk as calls 1 to 4 made it. SIGKILL cannot be caught, so the child
        // has no chance to tidy up.
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY && ++entered == nth) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return TracedRun::Killed;
        }
    }
}

// A run's whole life with its folder: made, a temporary written and erased,
// the folder removed.
void FolderLife()
{
    // Both making and removing the folder go through the platform's own functions, so each of
    // their system calls becomes a place to be killed at.
    const std::string folder = platform::MakePrivateFolder("/tmp");
    if (folder.empty())
        ::_exit(1);
    const std::string temp = folder + "/~CMP0001.TMP";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // The result does not matter: the test looks only at what stays on the disk.
    [[maybe_unused]] ssize_t n = ::write(fd, "secret", 6);
    ::close(fd);
    ::unlink(temp.c_str());
    platform::RemovePrivateFolder(folder);
}

// Repeats the same run and kills it one system call later each time, until a run gets to its end,
// so every state between two calls is swept once.
TEST(KilledFolder, NothingOutlivesTheNextStartWhereverTheRunIsKilled)
{
    auto failures = InOwnNamespaces(
        [] {
            Checks check;
            int nth = 1;
            for (; nth < 1000; ++nth) {
                const TracedRun run = KillAtSystemCall(nth, FolderLife);
                // Untraced at the first call means that tracing is not allowed here, and the test
                // is skipped. Later on it has worked before, so it is a failure and names the
                // call.
                if (run == TracedRun::Untraced)
                    return nth == 1 ? std::string("untraced") : "the trace failed at call " + std::to_string(nth);
                // The child has been waited for by now, so its lock is free and its folder is open
                // to the sweep. Sweeping in each round also gives the next run a clean start.
                EraseLeftovers();
                const std::string left = RunFoldersLeft();
                check.Expect(left.empty(), "killed at call " + std::to_string(nth) + ": " + left);
                // Comes after the sweep and the check, so the run that was not killed is held to
                // the same rule.
                if (run == TracedRun::Ended)
                    break;
            }
            // Guards the loop itself. Ending within 10 calls would mean that the folder's life
            // hardly took place, and reaching 1000 that no run came to its end.
            check.Expect(nth > 10 && nth < 1000, "the run made " + std::to_string(nth) + " calls");
            return check.text;
        },
        120);
    if (!failures)
        GTEST_SKIP() << "mount and PID namespaces are refused here";
    // The body cannot skip the test from inside its namespaces, so it returns this word and the
    // skip is made here.
    if (*failures == "untraced")
        GTEST_SKIP() << "tracing a child is refused here";
    EXPECT_EQ(*failures, "");
}

} // namespace
} // namespace zarn::test
