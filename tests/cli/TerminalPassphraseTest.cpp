// zarn-cli asking for a passphrase on its controlling terminal, stopped with
// Ctrl-Z and continued in the middle, as a job of a shell would be.

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "codec/ZarnHeader.h"
#include "support/TestFiles.h"

namespace zarn::test {
namespace {

// A pseudo-terminal pair: the test types and reads at the master end, while the program under test
// has the slave end as its terminal.
class Terminal {
public:
    Terminal() { ok_ = ::openpty(&master_, &slave_, nullptr, nullptr, nullptr) == 0; }
    ~Terminal()
    {
        if (ok_) {
            ::close(master_);
            ::close(slave_);
        }
    }
    // The destructor closes both descriptors, so a copy would close them a second time.
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool Ok() const { return ok_; }
    int Slave() const { return slave_; }
    // The echo flag is read from the terminal itself, where the program changes it. A failed query
    // counts as no echo.
    bool Echoing() const
    {
        termios t {};
        return ::tcgetattr(slave_, &t) == 0 && (t.c_lflag & ECHO) != 0;
    }
    // A failed ASSERT here returns from Type only; the calling test goes on.
    void Type(const std::string& text) { ASSERT_EQ(::write(master_, text.data(), text.size()), ssize_t(text.size())); }
    // What the program wrote so far.
    const std::string& Shown()
    {
        char buffer[512];
        ::fcntl(master_, F_SETFL, O_NONBLOCK);
        // With O_NONBLOCK set, read returns -1 once nothing is waiting, which ends the loop. The
        // text is added to what came before, so counts of a prompt cover the whole run.
        for (ssize_t n; (n = ::read(master_, buffer, sizeof buffer)) > 0;)
            shown_.append(buffer, static_cast<std::size_t>(n));
        return shown_;
    }
    // Waits up to ten seconds for `condition`.
    bool WaitFor(const std::function<bool()>& condition)
    {
        // 1000 rounds of 10 ms make the ten seconds; the condition is tested before the first
        // sleep.
        for (int i = 0; i < 1000; ++i) {
            if (condition())
                return true;
            ::usleep(10000);
        }
        return false;
    }
    pid_t ForegroundGroup() const
    {
        pid_t group = 0;
        return ::ioctl(master_, TIOCGPGRP, &group) == 0 ? group : -1;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    bool ok_ = false;
    std::string shown_;
};

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(TerminalPassphrase, EchoIsOnWhileStoppedAndOffAgainOnContinue)
{
    const std::string cli = std::string(ZARN_BINARY_DIR) + "/cli/zarn-cli";
    if (!Exists(cli))
        GTEST_SKIP() << "zarn-cli is not built";
    Terminal terminal;
    ASSERT_TRUE(terminal.Ok());
    TestDir dir;
    const std::string source = dir.Write("in.txt", "some text to scramble");
    const std::string tmp = dir.Path("tmp");
    std::filesystem::create_directory(tmp);
    ::alarm(30);

    // A session with the terminal, and in it the program as the foreground job.
    const pid_t session = ::fork();
    if (session == 0) {
        ::setsid();
        ::ioctl(terminal.Slave(), TIOCSCTTY, 0);
        // The job needs a parent in the same session but in another process group. Without one its
        // group would be orphaned, and the stop signal of Ctrl-Z would have no effect.
        const pid_t job = ::fork();
        if (job == 0) {
            ::setpgid(0, 0);
            // The new group is still in the background, where tcsetpgrp raises SIGTTOU and would
            // stop the job. The default is restored afterwards because an ignored signal stays
            // ignored across exec.
            std::signal(SIGTTOU, SIG_IGN);
            ::tcsetpgrp(terminal.Slave(), ::getpgrp());
            std::signal(SIGTTOU, SIG_DFL);
            for (int fd : {0, 1, 2})
                ::dup2(terminal.Slave(), fd);
            ::setenv("TMPDIR", tmp.c_str(), 1);
            ::execl(cli.c_str(), "zarn-cli", "encode", "-p", "-o", dir.Path("out.zrn").c_str(), source.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // waitpid without WUNTRACED does not return when the job merely stops, so this process
        // waits through Ctrl-Z. A job killed by signal 9 is passed on as status 137.
        int status = 0;
        ::waitpid(job, &status, 0);
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }

    // Waiting for the prompt and for echo to go off ensures that Ctrl-Z arrives in the middle of
    // the question.
    ASSERT_TRUE(terminal.WaitFor([&] { return Count(terminal.Shown(), "Passphrase: ") == 1 && !terminal.Echoing(); }))
        << terminal.Shown();
    terminal.Type("\x1a");  // Ctrl-Z
    EXPECT_TRUE(terminal.WaitFor([&] { return terminal.Echoing(); })) << "echo stays off while stopped";
    ::usleep(50000);
    EXPECT_EQ(Count(terminal.Shown(), "Passphrase: "), 1u);
    const pid_t job = terminal.ForegroundGroup();
    // A group of 1 would turn the kill below into kill(-1), which signals every process the user
    // may signal; -1 or 0 would miss the job too.
    ASSERT_GT(job, 1);
    ::kill(-job, SIGCONT);
    // On continuing, the program has to ask again and switch echo off again, hence a count of 2.
    EXPECT_TRUE(terminal.WaitFor([&] { return Count(terminal.Shown(), "Passphrase: ") == 2 && !terminal.Echoing(); }))
        << terminal.Shown();
    terminal.Type("secret\n");
    ASSERT_TRUE(terminal.WaitFor([&] { return Count(terminal.Shown(), "Passphrase again: ") == 1; }))
        << terminal.Shown();
    terminal.Type("secret\n");

    int status = 0;
    ASSERT_EQ(::waitpid(session, &status, 0), session);
    ::alarm(0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << terminal.Shown();
    // The passphrase was typed twice, so any moment with echo on would have put it into the shown
    // text.
    EXPECT_EQ(terminal.Shown().find("secret"), std::string::npos) << terminal.Shown();
    EXPECT_EQ(ReadBytes(dir.Path("out.zrn"))[7], Scrambled);
}

} // namespace
} // namespace zarn::test
