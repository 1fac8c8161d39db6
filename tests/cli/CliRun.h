#pragma once
// Runs zarn-cli's entry function with captured streams and a scripted terminal.

#include <deque>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "cli/Cli.h"
#include "cli/Console.h"
#include "cli/Signals.h"
#include "support/TestFiles.h"

namespace zarn::test {

// Each test of the binary starts with no signal, broken pipe or completed
// result noted by the runs of an earlier one.
class SignalsReset final : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { cli::ResetSignals(); }
};
inline const bool signalsResetBeforeEachTest = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new SignalsReset);
    return true;
}();

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

struct CapturedStreams {
    std::istringstream inStream;
    std::ostringstream outStream;
    std::ostringstream errStream;
};

class ScriptedConsole : private CapturedStreams, public cli::Console {
public:
    explicit ScriptedConsole(const std::string& input = "", bool terminal = false)
        : Console(inStream, outStream, errStream, terminal)
    {
        inStream.str(input);
    }
    std::deque<std::string> secrets;   // lines typed at the passphrase prompts
    std::vector<std::string> prompts;  // the prompts shown
    bool hasTerminal = true;

    std::optional<std::string> ReadSecret(const std::string& prompt) override
    {
        prompts.push_back(prompt);
        if (!hasTerminal || secrets.empty())
            return std::nullopt;
        std::string line = secrets.front();
        secrets.pop_front();
        return line;
    }
    std::ostringstream& Out() { return outStream; }
    CliResult Run(const std::vector<std::string>& args)
    {
        CliResult r;
        r.status = cli::RunCli(args, *this);
        r.out = outStream.str();
        r.err = errStream.str();
        return r;
    }
};

// A passphrase file only its owner may read, as zarn-cli expects one.
inline std::string WritePrivate(const TestDir& dir, const std::string& name, const std::string& bytes)
{
    std::string path = dir.Write(name, bytes);
    EXPECT_EQ(::chmod(path.c_str(), 0600), 0);
    return path;
}

inline CliResult RunCli(const std::vector<std::string>& args, const std::string& input = "")
{
    ScriptedConsole console(input);
    return console.Run(args);
}

} // namespace zarn::test
