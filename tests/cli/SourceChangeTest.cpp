// zarn-cli and a named source that changes while it is read, or after it was
// read and before --rm erases it: the run fails or keeps the source, and
// nothing it wrote stands for data the source never held whole.

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "CliRun.h"
#include "support/FaultyFiles.h"
#include "support/TestFiles.h"

namespace zarn::test {
namespace {

// A change stamps the file with the clock's next tick, never the one of its last write.
void NextTick() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

// The source's modification time far in the past, so that any write changes it.
void Backdate(const std::string& path)
{
    // Sets access and modification time alike. The ASSERT below returns from this helper alone:
    // the test counts as failed, but its caller goes on.
    const timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

struct Change {
    const char* name;
    std::function<void(const std::string& path, const std::string& bytes)> make;
};

// Cut shortens the file to 300000 bytes and Grown adds four. RewrittenInPlace keeps the length and
// flips one bit, so a comparison of sizes cannot find it and the file's times have to.
const Change changes[] = {
    {"Cut", [](const std::string& path, const std::string&) { ASSERT_EQ(::truncate(path.c_str(), 300000), 0); }},
    {"Grown", [](const std::string& path, const std::string& bytes) { WriteBytes(path, bytes + "more"); }},
    {"RewrittenInPlace",
     [](const std::string& path, const std::string& bytes) {
         std::string other = bytes;
         other[100] ^= 1;
         WriteBytes(path, other);
     }},
};

class CliSourceChange : public ::testing::TestWithParam<Change> {
protected:
    TestDir dir;
    const std::string data = RandomBytes(2 << 20, 29);
};

TEST_P(CliSourceChange, ChangedWhileItWasReadFailsAndWritesNothing)
{
    const Change& change = GetParam();
    const std::string source = dir.Write("data.bin", data);
    ASSERT_EQ(RunCli({"encode", "-o", dir.Path("whole.zrn"), source}).status, 0);
    const std::string encoded = ReadBytes(dir.Path("whole.zrn"));
    const std::string old = dir.Write("old", "the old destination");
    // source is the file that changes under the run, and bytes is what it holds at the start; for
    // Decode and Test that is the encoded file.
    struct Run {
        const char* name;
        std::string source;
        std::string bytes;
        std::vector<std::string> args;
    } runs[] = {
        {"Encode", source, data, {"encode", "-o", dir.Path("new.zrn"), source}},
        {"EncodeOverOld", source, data, {"encode", "-f", "-o", old, source}},
        {"Decode", dir.Path("whole.zrn"), encoded, {"decode", "-o", dir.Path("new.bin"), dir.Path("whole.zrn")}},
        {"Test", dir.Path("whole.zrn"), encoded, {"test", dir.Path("whole.zrn")}},
        {"ToStandardOutput", source, data, {"encode", "-o", "-", source}},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        // The run before may have left this file changed, so it is restored. The write stamps it
        // with the present time, which is why Backdate has to follow.
        WriteBytes(run.source, run.bytes);
        Backdate(run.source);
        CliResult r;
        {
            // The hook fires just before the third read of the source. The block ends the life of
            // faults before the checks below read files themselves.
            FaultyFiles faults;
            faults.Before(FileOp::Read, 3, run.source, [&] { change.make(run.source, run.bytes); });
            r = RunCli(run.args);
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("zarn-cli: " + run.source + " changed while it was read.\n"), std::string::npos) << r.err;
        EXPECT_FALSE(Exists(dir.Path("new.zrn")));
        EXPECT_FALSE(Exists(dir.Path("new.bin")));
        // Even with -f the old destination must survive a failed run. What went to standard output
        // cannot be taken back; there the status and the message have to tell.
        EXPECT_EQ(ReadBytes(old), "the old destination");
        EXPECT_TRUE(TempFilesLeft().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, CliSourceChange, ::testing::ValuesIn(changes),
                         [](const auto& info) { return std::string(info.param.name); });

// Standard input is no named file that could be looked up again for a change, so a megabyte read
// from it must simply encode.
TEST(CliSourceChange, StandardInputIsReadAsItComes)
{
    TestDir dir;
    const std::string data = RandomBytes(1 << 20, 30);
    ScriptedConsole console(data);
    CliResult encoded = console.Run({"encode", "-o", dir.Path("in.zrn"), "-"});
    ASSERT_EQ(encoded.status, 0) << encoded.err;
    CliResult decoded = RunCli({"decode", "-o", "-", dir.Path("in.zrn")});
    EXPECT_EQ(decoded.status, 0) << decoded.err;
    EXPECT_TRUE(decoded.out == data);
}

// --rm looks at the open source right before its first overwrite: a source that
// is no longer the file that was read, as it was read, is kept.
TEST(CliRemoveChanged, KeepsASourceThatChangedAfterItWasRead)
{
    struct Case {
        const char* name;
        std::function<void(const TestDir&, const std::string&)> make;
    } cases[] = {
        {"Grown", [](const TestDir&, const std::string& path) { WriteBytes(path, ReadBytes(path) + "more"); }},
        {"RewrittenInPlace",
         [](const TestDir&, const std::string& path) {
             // The source was written moments ago and keeps its length, so without a new clock
             // tick the change might leave equal times.
             NextTick();
             std::string bytes = ReadBytes(path);
             bytes[7] ^= 1;
             WriteBytes(path, bytes);
         }},
        {"ModeChanged",
         [](const TestDir&, const std::string& path) {
             NextTick();
             ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
         }},
        {"RenamedOver",
         [](const TestDir& dir, const std::string& path) {
             // The same bytes under the same name, but another file: identity counts here, not
             // content.
             const std::string other = dir.Write("other", ReadBytes(path));
             ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
         }},
        {"Linked",
         [](const TestDir& dir, const std::string& path) {
             // The data stays as it was, but an overwrite would now also destroy what the second
             // name shows.
             ASSERT_EQ(::link(path.c_str(), dir.Path("link").c_str()), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDir dir;
        const std::string data = RandomBytes(300000, 31);
        const std::string source = dir.Write("data.bin", data);
        std::string changed;
        CliResult r;
        {
            FaultyFiles faults;
            // The first open for writing is the start of the erase, so the change falls between
            // the read and the overwrite. changed is taken after it, to show later that not a byte
            // was overwritten.
            faults.Before(FileOp::OpenReadWrite, 1, "data.bin", [&] {
                c.make(dir, source);
                changed = ReadBytes(source);
            });
            r = RunCli({"encode", "--rm", "-o", dir.Path("r.zrn"), source});
            // Proves that the hook ran and that the erase was not tried again.
            EXPECT_EQ(faults.Count(FileOp::OpenReadWrite, "data.bin"), 1);
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "zarn-cli: " + source + " is kept: it changed after it was read\n");
        EXPECT_TRUE(ReadBytes(source) == changed);
        CliResult decoded = RunCli({"decode", "-o", "-", dir.Path("r.zrn")});
        EXPECT_EQ(decoded.status, 0) << decoded.err;
        EXPECT_TRUE(decoded.out == data);
        EXPECT_TRUE(TempFilesLeft().empty());
    }
}

} // namespace
} // namespace zarn::test
