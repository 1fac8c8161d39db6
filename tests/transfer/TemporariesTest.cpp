#include "transfer/Leftovers.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "transfer/CopyErase.h"
#include "transfer/TempName.h"
#include "platform/TempNames.h"
#include "support/Recording.h"
#include "support/TestFiles.h"

namespace zarn::test {
namespace {

// Sets (or with nullptr unsets) an environment variable while it lives, and
// lets the temporaries choose their place afresh.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
        platform::ForgetTempPlaces();
    }
    ~ScopedEnv()
    {
        old_.empty() ? ::unsetenv(name_) : ::setenv(name_, old_.c_str(), 1);
        platform::ForgetTempPlaces();
    }

private:
    const char* name_;
    std::string old_;
};

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

TEST(Temporaries, LiveInMemoryWhenTheDataFitsUnlessTmpdirIsSet)
{
    TestDir runtime;
    ScopedEnv tmpdir("TMPDIR", nullptr);
    ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.Root().c_str());
    platform::PlaceTemporaries(1000);
    const std::string inMemory = platform::TempDirectory();
    EXPECT_TRUE(StartsWith(inMemory, runtime.Root() + "/zarn-" + std::to_string(::getpid()) + "-")) << inMemory;
    platform::PlaceTemporaries(std::int64_t {1} << 60);
    EXPECT_TRUE(StartsWith(platform::TempDirectory(), "/tmp/zarn-"));
    EXPECT_TRUE(platform::IsTemporary(inMemory + "/~CMP0001.TMP"));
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
    for (const std::string& folder : {dir.Path("missing"), plain}) {
        SCOPED_TRACE(folder);
        ScopedEnv tmpdir("TMPDIR", folder.c_str());
        const std::string name = MakeTempName("CMP");
        EXPECT_TRUE(StartsWith(name, folder + "/~CMP")) << name;
        RecordingHost host;
        EXPECT_FALSE(CopyFile(host, plain, name));
        EXPECT_EQ(host.CallsStartingWith("ReportCreateError"), std::vector<std::string> {"ReportCreateError " + name});
    }
}

TEST(Temporaries, TheLeftoversOfAKilledRunAreErased)
{
    TestDir base;
    TestDir elsewhere;
    ScopedEnv tmpdir("TMPDIR", base.Root().c_str());
    const std::string pending = elsewhere.Path(".out.bin.abc.new");
    const std::string livePending = elsewhere.Path(".out.bin.def.new");
    const std::string kept = elsewhere.Write("kept", "not recorded");

    // A run that dies without cleaning up: a temporary and a recorded new file.
    auto killedRun = [&](bool waitForever, const std::string& newFile) {
        pid_t child = ::fork();
        if (child == 0) {
            platform::ForgetTempPlaces();
            WriteBytes(platform::TempFileName("CMP", 0), "compressed secrets");
            WriteBytes(newFile, "half a destination");
            (void)platform::RecordPendingFile(newFile);
            while (waitForever)
                ::pause();
            ::_exit(0);
        }
        return child;
    };
    pid_t dead = killedRun(false, pending);
    int status = 0;
    ASSERT_EQ(::waitpid(dead, &status, 0), dead);
    pid_t alive = killedRun(true, livePending);
    ::alarm(10);
    // The live run has made its files once its directory shows.
    const std::string liveName = "zarn-" + std::to_string(alive) + "-";
    auto liveDirectory = [&] {
        for (const auto& entry : std::filesystem::directory_iterator(base.Root()))
            if (StartsWith(entry.path().filename().string(), liveName) && !std::filesystem::is_empty(entry.path()))
                return true;
        return false;
    };
    while (!liveDirectory())
        ::usleep(1000);
    ::usleep(20000);

    RecordingHost host;
    EraseLeftovers(host);
    EXPECT_TRUE(host.calls.empty());
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(base.Root()))
        left.push_back(entry.path().filename().string());
    ASSERT_EQ(left.size(), 1u);  // the live run's directory only
    EXPECT_TRUE(StartsWith(left[0], liveName));
    EXPECT_EQ(ReadBytes(kept), "not recorded");
    EXPECT_FALSE(Exists(pending));
    EXPECT_EQ(ReadBytes(livePending), "half a destination");

    ::kill(alive, SIGKILL);
    ::waitpid(alive, &status, 0);
    ::alarm(0);
    EraseLeftovers(host);
    EXPECT_TRUE(std::filesystem::is_empty(base.Root()));
    EXPECT_FALSE(Exists(livePending));
}

} // namespace
} // namespace zarn::test
