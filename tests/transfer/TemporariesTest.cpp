/*
 * Checks where temporaries are placed, how an unusable temporary folder is reported, and what
 * EraseLeftovers removes after runs that ended without cleaning up. The placement tests steer the
 * choice through TMPDIR and XDG_RUNTIME_DIR, then look at paths and at the calls a RecordingHost
 * noted. The leftover tests run inside InOwnNamespaces: they fork children that die or wait with
 * files half made, sweep, and compare what is left in /tmp and /dev/shm. Failures there are
 * gathered as text that the lambda returns, so no value means the namespaces were refused and an
 * empty string means success.
 */
#include "transfer/Leftovers.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "transfer/CopyErase.h"
#include "transfer/NewDestination.h"
#include "transfer/TempName.h"
#include "platform/PrivateFolders.h"
#include "platform/TempNames.h"
#include "support/OwnNamespaces.h"
#include "support/Recording.h"
#include "support/ScopedEnv.h"
#include "support/TestFiles.h"

namespace zarn::test {
namespace {

// rfind with start position 0 can only match at the front, so the rest of the text is not
// searched. An empty prefix matches.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

TEST(Temporaries, LiveInMemoryWhenTheDataFitsUnlessTmpdirIsSet)
{
    TestDir runtime;
    ScopedEnv tmpdir("TMPDIR", nullptr);
    ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.Root().c_str());
    // With TMPDIR unset, 1000 bytes fit in the folder XDG_RUNTIME_DIR names, so the run's folder
    // is made there.
    platform::PlaceTemporaries(1000);
    const std::string inMemory = platform::TempDirectory();
    EXPECT_TRUE(StartsWith(inMemory, runtime.Root() + "/zarn-" + std::to_string(::getpid()) + "-")) << inMemory;
    // 2^60 bytes are more than the memory-backed place can take, so the choice falls back to /tmp.
    // A file in the folder chosen first must still count as a temporary after the move.
    platform::PlaceTemporaries(std::int64_t {1} << 60);
    EXPECT_TRUE(StartsWith(platform::TempDirectory(), "/tmp/zarn-"));
    EXPECT_TRUE(platform::IsTemporary(inMemory + "/~CMP0001.TMP"));
    // Clears the folders of the first half, so that the second half starts without a place already
    // settled.
    platform::RemoveTempDirectories();

    TestDir chosen;
    ScopedEnv set("TMPDIR", chosen.Root().c_str());
    platform::PlaceTemporaries(1000);
    EXPECT_TRUE(StartsWith(platform::TempDirectory(), chosen.Root() + "/zarn-"));
    platform::RemoveTempDirectories();
}

TEST(Temporaries, AnUnusableFolderNamesItselfInTheReport)
{
    TestDir dir;
    const std::string plain = dir.Write("plain", "x");
    // Two ways a folder can be unusable: it does not exist, or the path names a plain file.
    for (const std::string& folder : {dir.Path("missing"), plain}) {
        SCOPED_TRACE(folder);
        ScopedEnv tmpdir("TMPDIR", folder.c_str());
        // Making the name succeeds even though nothing can be created there. The failure surfaces
        // in CopyFile, whose report then carries the full path and so shows which folder is at
        // fault.
        const std::string name = MakeTempName("CMP");
        EXPECT_TRUE(StartsWith(name, folder + "/~CMP")) << name;
        RecordingHost host;
        EXPECT_FALSE(CopyFile(host, plain, name));
        EXPECT_EQ(host.CallsStartingWith("ReportCreateError"), std::vector<std::string> {"ReportCreateError " + name});
    }
}

TEST(Temporaries, ANewFileIsNeverMadeWhereItCannotBeRecorded)
{
    TestDir dir;
    const std::string missing = dir.Path("missing");
    // Set before WriteDestination runs: the record of the new file would go below this folder,
    // which does not exist.
    ScopedEnv tmpdir("TMPDIR", missing.c_str());
    const std::string source = dir.Write("in.bin", "data");
    RecordingHost host;
    EXPECT_FALSE(WriteDestination(host, source, dir.Path("out.bin"), false, platform::AttributesOf(source)));
    // The report names the temporary folder and not out.bin, because the record is what could not
    // be made.
    EXPECT_EQ(host.CallsStartingWith("ReportCreateError"), std::vector<std::string> {"ReportCreateError " + missing});
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Root()))
        left.push_back(entry.path().filename().string());
    // Only the source is left, so neither out.bin nor a half-made file beside it was created.
    EXPECT_EQ(left, std::vector<std::string> {"in.bin"});
}

TEST(Temporaries, OnlyTheExactNameShapeIsAPrivateFolder)
{
    // The accepted names have a number without a leading zero, a dash and exactly six letters or
    // digits. The refused ones each break one part: a suffix of five or seven, a dot in it, no
    // number, a letter in the number, eleven digits, or extra text before or after.
    const std::pair<const char*, bool> cases[] = {
        {"zarn-123-aB3dE9", true},     {"zarn-1-000000", true},       {"zarn-20240101-notes", false},
        {"zarn-123-abcdefg", false},   {"zarn-123-abc.ef", false},    {"zarn-0123-abcdef", false},
        {"zarn--abcdef", false},       {"zarn-12a-abcdef", false},    {"zarn-123-abcdef/", false},
        {"zarn-12345678901-abcdef", false}, {"xzarn-123-abcdef", false},
    };
    for (const auto& [name, shaped] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(platform::HasPrivateFolderShape(name), shaped);
    }
}

// The folders under /tmp and /dev/shm whose names start with "zarn-".
std::vector<std::string> RunFolders()
{
    std::vector<std::string> found;
    for (const char* base : {"/tmp", "/dev/shm"})
        for (const auto& entry : std::filesystem::directory_iterator(base))
            if (StartsWith(entry.path().filename().string(), "zarn-"))
                found.push_back(entry.path().string());
    // Directory iteration has no fixed order; sorting makes the result repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

// Sorted, so that callers can compare whole lists or rely on an index.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += name + " ";
    return text;
}

// A run that is cut off in the middle of writing `destination`: its temporary
// made and its new file half written. It dies at once, or (with `ready`) tells
// it is ready and waits to be killed.
pid_t CutOffRun(const std::string& destination, int ready = -1)
{
    // The child never returns from this function: it leaves through _exit or is killed. The caller
    // gets its process id and has to wait for it.
    const pid_t child = ::fork();
    if (child == 0) {
        // The child starts with a copy of the parent's memory. Forgetting the places remembered
        // there makes the temporary below belong to the child's own run.
        platform::ForgetTempPlaces();
        WriteBytes(platform::TempFileName("CMP", 0), "compressed secrets");
        RecordingHost host;
        // Deliberately not deleted: a destructor would be a clean-up that a killed process does
        // not get.
        auto* out = new NewDestination(host, destination, false);
        // 18 is the length of the text. Exit status 1 tells the parent that the run never reached
        // the half-written state.
        if (!out->Open() || !out->Write("half a destination", 18))
            ::_exit(1);
        if (ready >= 0) {
            [[maybe_unused]] ssize_t n = ::write(ready, "r", 1);
            // pause returns once a signal has been handled, so the loop keeps the run alive until
            // it is killed.
            for (;;)
                ::pause();
        }
        ::_exit(0);  // no clean-up of any kind, as after SIGKILL
    }
    return child;
}

TEST(Leftovers, ALiveRunSeenFromAnotherPidNamespaceIsLeftAlone)
{
    auto failures = InOwnNamespaces([] {
        Checks check;
        std::filesystem::create_directory("/tmp/home");
        const std::string kept = "/tmp/home/kept";
        WriteBytes(kept, "not recorded");
        int status = 0;
        // This run is waited for before the sweep, so its process id is really free by then.
        const pid_t dead = CutOffRun("/tmp/home/dead.bin");
        ::waitpid(dead, &status, 0);
        check.Expect(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the cut-off run did not get going");
        int ready[2];
        if (::pipe(ready) != 0)
            return std::string("no pipe");
        const pid_t live = CutOffRun("/tmp/home/live.bin", ready[1]);
        char byte = 0;
        // The read blocks until the live run has written its byte, which it does only after its
        // temporary and its new file exist. Counting earlier would race with it.
        check.Expect(::read(ready[0], &byte, 1) == 1, "the live run did not get going");
        const std::vector<std::string> before = RunFolders();
        check.Expect(before.size() == 2, "two run folders expected");
        check.Expect(Names("/tmp/home").size() == 3, "two new files expected beside the kept one");

        // Seen from another PID namespace the live run's process id names nobody.
        check.Expect(InOtherPidNamespace([] { EraseLeftovers(); }), "no PID namespace for the sweep");
        const std::vector<std::string> after = RunFolders();
        check.Expect(after.size() == 1, "the dead run's folder should be gone, the live one's kept");
        const std::vector<std::string> home = Names("/tmp/home");
        // A dot sorts before a letter, so the live run's hidden new file is home[0] and "kept" is
        // home[1].
        check.Expect(home.size() == 2 && StartsWith(home[0], ".live.bin.") && home[1] == "kept",
                     "only the live run's new file should be left beside the kept one: " + Joined(home));
        if (home.size() == 2)
            check.Expect(ReadBytes("/tmp/home/" + home[0]) == "half a destination", "the live new file changed");

        ::kill(live, SIGKILL);
        ::waitpid(live, &status, 0);
        // The killed run was waited for first; until then its process id would still exist as a
        // zombie. Now the sweep may take its folder and new file.
        EraseLeftovers();
        check.Expect(RunFolders().empty(), "a run folder is left after the kill");
        check.Expect(Names("/tmp/home") == std::vector<std::string> {"kept"}, "a new file is left after the kill");
        check.Expect(ReadBytes(kept) == "not recorded", "the kept file changed");
        return check.text;
    });
    if (!failures)
        GTEST_SKIP() << "mount and PID namespaces are refused here";
    EXPECT_EQ(*failures, "");
}

// How a record found in a folder relates to the file it names.
enum class Identity { Right, Wrong, None };

// One file named in a record of an ended run, and whether the sweep may erase it.
struct RecordCase {
    const char* name;
    const char* folder;  // where the named file lies
    const char* bytes;
    Identity identity;
    // Gives the file a second hard link, so that erasing this name would not be the end of the
    // data.
    bool secondLink;
    bool erased;
};

// A file goes when its recorded identity matches and it has a single link, or when no identity was
// recorded and it is still empty. Data under a wrong or absent identity stays. The order is shared
// with `paths` in the test below, which uses the same index for both.
const RecordCase recordCases[] = {
    {"RecordedFile", "/tmp/home", "data", Identity::Right, false, true},
    {"RecordedFileOnAnotherDevice", "/dev/shm/home", "data", Identity::Right, false, true},
    {"ForgedIdentity", "/tmp/home", "precious", Identity::Wrong, false, false},
    {"SecondLink", "/tmp/home", "precious", Identity::Right, true, false},
    {"MadeButNotYetIdentifiedAndEmpty", "/tmp/home", "", Identity::None, false, true},
    {"NoIdentityForAFileWithData", "/tmp/home", "precious", Identity::None, false, false},
};

TEST(Leftovers, OnlyAFolderThatProvesItIsSweptAndOnlyWhatItsRecordsProve)
{
    auto failures = InOwnNamespaces([] {
        Checks check;
        for (const char* folder : {"/tmp/home", "/dev/shm/home"})
            std::filesystem::create_directory(folder);
        std::vector<std::string> paths;
        for (const RecordCase& c : recordCases) {
            paths.push_back(std::string(c.folder) + "/" + c.name);
            WriteBytes(paths.back(), c.bytes);
            if (c.secondLink)
                check.Expect(::link(paths.back().c_str(), (paths.back() + ".link").c_str()) == 0, "no link");
        }
        // A user's folders of the same look: a name of the wrong shape, and one of
        // the right shape without the marker, recording a file of the user's.
        const std::string notes = "/tmp/zarn-20240101-notes";
        const std::string stray = "/tmp/zarn-123-abcdef";
        for (const std::string& folder : {notes, stray}) {
            ::mkdir(folder.c_str(), 0700);
            ::mkdir((folder + "/sub").c_str(), 0700);
            WriteBytes(folder + "/sub/notes.txt", "the user's notes");
        }
        struct stat st {};
        ::stat(paths[0].c_str(), &st);
        // The record itself is correct; what the stray folder lacks is the marker.
        platform::WritePendingRecord(stray, paths[0], {st.st_dev, st.st_ino, true});

        // A run that ended leaving a record for each file.
        const pid_t writer = ::fork();
        // A separate process makes the folder, because the folder's name carries a process id and
        // the sweep is to find that process gone.
        if (writer == 0) {
            const std::string folder = platform::MakePrivateFolder("/tmp");
            for (std::size_t i = 0; i < paths.size(); ++i) {
                struct stat file {};
                ::stat(paths[i].c_str(), &file);
                platform::FileIdentity identity {file.st_dev, file.st_ino, true};
                // An inode number 1000 higher no longer matches the file at that path, as if
                // another file had taken its name.
                if (recordCases[i].identity == Identity::Wrong)
                    identity.inode += 1000;
                if (recordCases[i].identity == Identity::None)
                    identity = {};
                if (!platform::WritePendingRecord(folder, paths[i], identity))
                    ::_exit(1);
            }
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(writer, &status, 0);
        check.Expect(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the records were not written");
        std::vector<std::string> known {notes, stray};
        // Returns the first run folder not seen before, or an empty string if there is none. Call
        // it after each child has ended, before another one makes a folder.
        auto madeSince = [&known] {
            for (const std::string& folder : RunFolders())
                if (std::find(known.begin(), known.end(), folder) == known.end()) {
                    // Remembered, so that the second call yields the second child's folder and not
                    // this one again.
                    known.push_back(folder);
                    return folder;
                }
            return std::string();
        };
        const std::string ended = madeSince();
        // Another ended run's folder, whose mode lets others in.
        const pid_t second = ::fork();
        if (second == 0)
            ::_exit(platform::MakePrivateFolder("/tmp").empty() ? 1 : 0);
        ::waitpid(second, &status, 0);
        const std::string shared = madeSince();
        ::chmod(shared.c_str(), 0755);

        EraseLeftovers();
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const RecordCase& c = recordCases[i];
            // The inequality holds when exactly one of the two is true: an erased file must be
            // missing and any other must exist.
            check.Expect(Exists(paths[i]) != c.erased, std::string(c.name) + ": erased is not " +
                                                            (c.erased ? "true" : "false"));
            if (!c.erased)
                check.Expect(ReadBytes(paths[i]) == c.bytes, std::string(c.name) + ": the file changed");
        }
        std::vector<std::string> shm = Names("/dev/shm/home");
        check.Expect(shm.empty(), "something is left beside the file on another device");
        for (const std::string& folder : {notes, stray})
            check.Expect(ReadBytes(folder + "/sub/notes.txt") == "the user's notes", folder + " was touched");
        // Two entries are the "sub" folder and the record written above.
        check.Expect(Names(stray).size() == 2, "the stray folder's record was touched");
        check.Expect(Exists(shared + "/" + platform::MarkerName), "a folder others may enter was swept");
        // The name is checked first because an empty path does not exist either and would pass for
        // a swept folder.
        check.Expect(!ended.empty() && !std::filesystem::exists(ended), "the ended run's folder is still there");
        return check.text;
    });
    if (!failures)
        GTEST_SKIP() << "mount and PID namespaces are refused here";
    EXPECT_EQ(*failures, "");
}

} // namespace
} // namespace zarn::test
