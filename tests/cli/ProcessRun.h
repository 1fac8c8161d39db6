#pragma once
// Runs the zarn-cli binary as a process: standard input from a file, standard
// output into a pipe (read up to a limit, then closed, as `head` does) or a
// pseudo-terminal, standard error into a file; its own TMPDIR so that what it
// leaves behind shows. A run that outlives its time limit is killed.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/TestFiles.h"

extern char** environ;

namespace zarn::test {

struct ProcessResult {
    int exitStatus = -1;  // when it exited
    int signal = 0;       // when a signal ended it
    std::string out;      // what was read of standard output
    std::string err;
    bool tempsLeft = true;  // anything left in its TMPDIR
};

enum class Output { Pipe, Terminal };

inline std::string CliPath() { return std::string(ZARN_BINARY_DIR) + "/cli/zarn-cli"; }

class CliProcess {
public:
    CliProcess() { std::filesystem::create_directory(dir_.Path("tmp")); }

    // `readLimit` bytes of output are read before the pipe is closed.
    ProcessResult Run(const std::vector<std::string>& args, const std::string& input, Output output,
                      std::optional<std::size_t> readLimit = std::nullopt)
    {
        ProcessResult result;
        const std::string inFile = dir_.Write("stdin", input);
        const std::string errFile = dir_.Path("stderr");
        int readEnd = -1;
        int writeEnd = -1;
        if (output == Output::Pipe) {
            int fds[2];
            if (::pipe2(fds, O_CLOEXEC) != 0)
                return result;
            readEnd = fds[0];
            writeEnd = fds[1];
        } else {
            termios raw {};
            ::cfmakeraw(&raw);
            if (::openpty(&readEnd, &writeEnd, nullptr, &raw, nullptr) != 0)
                return result;
            ::fcntl(readEnd, F_SETFD, FD_CLOEXEC);
            ::fcntl(writeEnd, F_SETFD, FD_CLOEXEC);
        }

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, inFile.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, writeEnd, 1);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigset_t pipeSignal;
        sigemptyset(&none);
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &pipeSignal);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

        std::vector<std::string> words = {CliPath()};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = {"TMPDIR=" + dir_.Path("tmp"), "PATH=/usr/bin:/bin", "LC_ALL=C"};
        std::vector<char*> envp;
        for (std::string& entry : env)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        pid_t pid = -1;
        const int spawned = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (output == Output::Pipe)
            ::close(writeEnd);  // the terminal's slave stays open: reads never see an end before the child's
        if (spawned != 0) {
            ::close(readEnd);
            if (output == Output::Terminal)
                ::close(writeEnd);
            return result;
        }

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int status = 0;
        bool ended = false;
        char buffer[4096];
        while (!ended && std::chrono::steady_clock::now() < deadline) {
            if (readEnd >= 0) {
                pollfd p {readEnd, POLLIN, 0};
                if (::poll(&p, 1, 20) > 0) {
                    std::size_t want = sizeof buffer;
                    if (readLimit)
                        want = std::min(want, *readLimit - result.out.size());
                    ssize_t n = ::read(readEnd, buffer, want);
                    if (n > 0)
                        result.out.append(buffer, static_cast<std::size_t>(n));
                    if (n <= 0 || (readLimit && result.out.size() >= *readLimit)) {
                        ::close(readEnd);  // the reader goes, as `head` does
                        readEnd = -1;
                    }
                }
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            ended = ::waitpid(pid, &status, WNOHANG) == pid;
        }
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        // What the child wrote just before it ended is still in the pipe or the terminal.
        if (output == Output::Terminal)
            ::close(writeEnd);
        for (ssize_t n; readEnd >= 0 && (!readLimit || result.out.size() < *readLimit) &&
                        (n = ::read(readEnd, buffer, readLimit ? std::min(sizeof buffer, *readLimit - result.out.size())
                                                               : sizeof buffer)) > 0;)
            result.out.append(buffer, static_cast<std::size_t>(n));
        if (readEnd >= 0)
            ::close(readEnd);
        if (WIFEXITED(status))
            result.exitStatus = WEXITSTATUS(status);
        if (WIFSIGNALED(status))
            result.signal = WTERMSIG(status);
        result.err = ReadBytes(errFile);
        result.tempsLeft = !std::filesystem::is_empty(dir_.Path("tmp"));
        return result;
    }

    const TestDir& Dir() const { return dir_; }

private:
    TestDir dir_;
};

} // namespace zarn::test
