// encode --rm stopped by a signal at chosen points, each run in a child of
// its own that ends as zarn-cli's main does: an end by the signal means that
// no new output is in place and the source is whole; a stop once the output
// is in place keeps both and fails; an erase once begun runs to its end.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "CliRun.h"
#include "cli/Signals.h"
#include "platform/Interrupt.h"
#include "support/FaultyFiles.h"
#include "support/TestFiles.h"

namespace zarn::test {
namespace {

struct StopPoint {
    const char* name;
    FileOp op;
    int nth;
    const char* file;  // the file of the call, "data.bin" (the source) or "r.zrn" (the output)
    int signal;        // the signal that ends the run, or 0
    int status;        // the exit status when no signal ends it
    bool sourceKept;
    bool outputInPlace;
};

class CliRemoveStop : public ::testing::TestWithParam<StopPoint> {};

TEST_P(CliRemoveStop, EndsBySignalOnlyWithNoOutputInPlace)
{
    const StopPoint& p = GetParam();
    TestDir dir;
    TestDir temporaries;
    const std::string data = RandomBytes(2 << 20, 41);
    const std::string source = dir.Write("data.bin", data);
    const std::string output = dir.Path("r.zrn");
    const std::string errFile = dir.Path("stderr");
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child == 0) {
        ::alarm(30);
        ::setenv("TMPDIR", temporaries.Root().c_str(), 1);
        FaultyFiles faults;
        faults.Before(p.op, p.nth, p.file, [] { platform::RequestStop(SIGTERM); });
        ScriptedConsole console;
        const CliResult r = console.Run({"encode", "-q", "--rm", "-o", output, source});
        WriteBytes(errFile, r.err);
        // As main returns: the exit handlers remove the private folder.
        std::exit(cli::FinishInterrupts(r.status));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (p.signal != 0) {
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), p.signal);
    } else {
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), p.status);
    }
    EXPECT_EQ(Exists(source), p.sourceKept);
    if (p.sourceKept) {
        EXPECT_TRUE(ReadBytes(source) == data);
    }
    EXPECT_EQ(Exists(output), p.outputInPlace);
    const std::string err = ReadBytes(errFile);
    const std::string kept = "zarn-cli: " + source + " is kept: interrupted before its erase; its output " + output +
                             " is in place\n";
    EXPECT_EQ(err, p.sourceKept && p.outputInPlace ? kept : "");
    EXPECT_TRUE(std::filesystem::is_empty(temporaries.Root()));
    if (p.outputInPlace) {
        CliResult decoded = RunCli({"decode", "-o", "-", output});
        EXPECT_TRUE(decoded.out == data);
    }
}

const StopPoint stopPoints[] = {
    {"DuringThePass", FileOp::Read, 3, "data.bin", SIGTERM, 0, true, false},
    {"DuringTheReadBack", FileOp::Read, 1, "r.zrn", 0, 1, true, true},
    {"DuringTheFinalSync", FileOp::Sync, 1, "r.zrn", 0, 1, true, true},
    {"AtTheEraseOpen", FileOp::OpenReadWrite, 1, "data.bin", 0, 1, true, true},
    {"DuringTheErase", FileOp::Write, 1, "data.bin", 0, 0, false, true},
};
INSTANTIATE_TEST_SUITE_P(Points, CliRemoveStop, ::testing::ValuesIn(stopPoints),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zarn::test
