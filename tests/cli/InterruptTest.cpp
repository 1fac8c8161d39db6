// zarn-cli as a real process, stopped by a signal while it reads its source.

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli/Signals.h"
#include "platform/Interrupt.h"
#include "support/TestFiles.h"

namespace zarn::test {
namespace {

// One run of the real program: the signal that stops it and the command it is busy with. The name
// becomes part of the test's name, where gtest allows just letters, digits and underscores.
struct InterruptCase {
    const char* name;
    int signal;
    const char* command;
};

class CliInterrupt : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(CliInterrupt, StopsCleanlyWithTheSignalsStatus)
{
    const InterruptCase& c = GetParam();
    const std::string cli = std::string(ZARN_BINARY_DIR) + "/cli/zarn-cli";
    if (!Exists(cli))
        GTEST_SKIP() << "zarn-cli is not built";
    // Three folders, so that each can be checked alone: the destination's, the one given to the
    // child as TMPDIR, and one for its error output, which would otherwise show up in the listing
    // of the first.
    TestDir dir;
    TestDir temporaries;
    TestDir said;
    const std::string err = said.Path("err");
    const std::string old = dir.Write("out", "the old destination");
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    ::alarm(20);
    // An alarm is not inherited across fork, so the 20 seconds limit the test process alone: a
    // child that hangs ends the test instead of blocking it.
    pid_t child = ::fork();
    if (child == 0) {
        ::dup2(input[0], 0);
        ::close(input[1]);
        // From here to the exec the child rewires its standard streams. If the exec fails, _exit
        // leaves with 127 without running the exit handlers copied from the test process.
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        int errFile = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(errFile, 2);
        ::setenv("TMPDIR", temporaries.Root().c_str(), 1);
        ::execl(cli.c_str(), "zarn-cli", c.command, "-f", "-q", "-o", old.c_str(), "-", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(input[0]);
    // Once a megabyte has gone into the pipe, zarn-cli is busy reading its source:
    // plain bytes to encode, or the lines of a uuencoded body to decode.
    const bool decode = std::string(c.command) == "decode";
    // The decoder needs a begin line before it takes the body; for encoding the string is empty
    // and nothing is written.
    const std::string begin = decode ? "begin 644 x\n" : "";
    ASSERT_EQ(::write(input[1], begin.data(), begin.size()), static_cast<ssize_t>(begin.size()));
    std::string chunk;
    // Either kind of line has 62 bytes. For decoding, "M" announces 45 bytes, which take the 60
    // characters after it. 1024 lines make 63488 bytes, and sixteen chunks 1015808. That is far
    // more than a Linux pipe holds by default, so the writes can finish only while the child is
    // reading.
    for (int line = 0; line < 1024; ++line)
        chunk += decode ? "M" + std::string(60, '!') + "\n" : std::string(62, 'z');
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(::write(input[1], chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
    ::kill(child, c.signal);
    // The write end stays open until the child has ended, so that it is stopped by the signal and
    // cannot finish at an end of input.
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(input[1]);
    ::alarm(0);

    // The process has to die of the signal itself and not exit with a number, so that a calling
    // shell can see that it was interrupted.
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), c.signal);
    // Although -f allowed replacing it, the old file must be whole, and the listing below must
    // hold nothing beside it: no partial output may stay behind in either folder.
    EXPECT_EQ(ReadBytes(old), "the old destination");
    const std::string text = ReadBytes(err);
    EXPECT_TRUE(text.ends_with("zarn-cli: stopped\n")) << text;
    EXPECT_TRUE(std::filesystem::is_empty(temporaries.Root()));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Root()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string> {"out"});
}

const InterruptCase interruptCases[] = {
    {"EncodeInt", SIGINT, "encode"},
    {"EncodeTerm", SIGTERM, "encode"},
    {"EncodeHup", SIGHUP, "encode"},
    {"DecodeTerm", SIGTERM, "decode"},
};
INSTANTIATE_TEST_SUITE_P(Signals, CliInterrupt, ::testing::ValuesIn(interruptCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CliInterrupt, EndsAnEndlessDump)
{
    const std::string cli = std::string(ZARN_BINARY_DIR) + "/cli/zarn-cli";
    if (!Exists(cli))
        GTEST_SKIP() << "zarn-cli is not built";
    ::alarm(20);
    // /dev/zero never ends and /dev/null never fills up, so just the signal can end this child.
    // Should it arrive before zarn-cli has set up its handling, the default action gives the same
    // wait status.
    pid_t child = ::fork();
    if (child == 0) {
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(cli.c_str(), "zarn-cli", "dump", "/dev/zero", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::usleep(100000);
    ::kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::alarm(0);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

TEST(CliInterrupt, ASignalAfterTheResultIsInPlaceLeavesTheSuccess)
{
    struct Case {
        const char* name;
        // Whether the child notes a completed result before it finishes. Together with the status
        // this decides the ending: only completed with status 0 outlives the signal.
        bool completed;
        int status;
        int signal;  // the one that ends the process, or 0 for an exit with `status`
    } cases[] = {
        {"CompletedAndSucceeded", true, 0, 0},
        {"CutShort", false, 0, SIGTERM},
        {"CompletedOneButFailedAnother", true, 1, SIGTERM},
    };
    ::alarm(20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs in a child because FinishInterrupts may end the whole process by the
        // signal. The stop request is made by a direct call, which avoids any race over when a
        // signal arrives.
        pid_t child = ::fork();
        if (child == 0) {
            platform::RequestStop(SIGTERM);
            if (c.completed)
                cli::NoteCompleted();
            ::_exit(cli::FinishInterrupts(c.status));
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Signal 0 stands for an ordinary exit: FinishInterrupts has then returned the status it
        // was given.
        if (c.signal == 0) {
            ASSERT_TRUE(WIFEXITED(status)) << status;
            EXPECT_EQ(WEXITSTATUS(status), c.status);
        } else {
            ASSERT_TRUE(WIFSIGNALED(status)) << status;
            EXPECT_EQ(WTERMSIG(status), c.signal);
        }
    }
    ::alarm(0);
}

} // namespace
} // namespace zarn::test
