#include "platform/Terminal.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/Descriptor.h"
#include "platform/WriteLoop.h"

namespace zarn::platform {
namespace {

void WriteAll(int fd, const std::string& text)
{
    WriteLoop(text.data(), text.size(), [fd](const char* p, std::size_t n) { return ::write(fd, p, n); });
}

// Echo stays off while the object lives.
class EchoOff {
public:
    explicit EchoOff(int fd) : fd_(fd)
    {
        if (::tcgetattr(fd_, &saved_) == 0) {
            termios quiet = saved_;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
            quiet.c_lflag |= ICANON;
            active_ = ::tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~EchoOff()
    {
        if (active_)
            ::tcsetattr(fd_, TCSAFLUSH, &saved_);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    int fd_;
    termios saved_ {};
    bool active_ = false;
};

// The job-control signal that came during the read (SIGCONT after a SIGSTOP too).
volatile sig_atomic_t jobSignal = 0;

extern "C" void NoteJobSignal(int signal) { jobSignal = signal; }

constexpr int JobSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT};

// While it lives, a stop or continue ends the read (EINTR) instead of stopping
// the process with echo still off; a signal the process ignores stays ignored.
class JobSignalsNoted {
public:
    JobSignalsNoted()
    {
        jobSignal = 0;
        struct sigaction note {};
        note.sa_handler = NoteJobSignal;
        sigemptyset(&note.sa_mask);
        note.sa_flags = 0;  // no restart: the read gives up
        for (std::size_t i = 0; i < std::size(JobSignals); ++i) {
            ::sigaction(JobSignals[i], nullptr, &previous_[i]);
            if (previous_[i].sa_handler != SIG_IGN)
                ::sigaction(JobSignals[i], &note, nullptr);
        }
    }
    ~JobSignalsNoted()
    {
        for (std::size_t i = 0; i < std::size(JobSignals); ++i)
            ::sigaction(JobSignals[i], &previous_[i], nullptr);
    }
    JobSignalsNoted(const JobSignalsNoted&) = delete;
    JobSignalsNoted& operator=(const JobSignalsNoted&) = delete;

private:
    struct sigaction previous_[std::size(JobSignals)] {};
};

enum class Typed { Line, Nothing, JobSignal };

// One line from `fd` into `text` (reserved, so never moved in memory).
Typed ReadLine(int fd, std::string& text)
{
    char c = 0;
    Typed typed = Typed::Nothing;
    for (;;) {
        if (jobSignal != 0) {
            typed = Typed::JobSignal;
            break;
        }
        ssize_t n = ::read(fd, &c, 1);
        if (n == 1 && c != '\n') {
            if (text.size() < text.capacity())
                text += c;
            continue;
        }
        if (n == 1)
            typed = Typed::Line;
        else if (n < 0 && errno == EINTR && jobSignal != 0)
            typed = Typed::JobSignal;
        break;  // end of input, an error or an interrupt: no answer
    }
    explicit_bzero(&c, sizeof c);
    return typed;
}

} // namespace

std::optional<std::string> ReadSecretLine(const std::string& prompt)
{
    const Descriptor tty(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!tty.IsOpen())
        return std::nullopt;
    const int fd = tty.Get();
    std::optional<std::string> line;
    std::string text;
    text.reserve(4096);
    auto wipe = [&text] {
        text.resize(text.capacity());
        explicit_bzero(text.data(), text.size());
        text.clear();
    };
    for (;;) {
        wipe();
        Typed typed = Typed::Nothing;
        int noted = 0;
        {
            JobSignalsNoted handlers;
            {
                EchoOff echoOff(fd);
                WriteAll(fd, prompt);
                typed = ReadLine(fd, text);
                WriteAll(fd, "\n");
            }
            noted = jobSignal;
        }
        if (typed == Typed::Line) {
            line = text;
            break;
        }
        if (typed != Typed::JobSignal)
            break;
        // The terminal is as it was: stopped, then asked again with echo off.
        if (noted != SIGCONT)
            ::kill(::getpid(), noted);
    }
    wipe();
    if (line && !line->empty() && line->back() == '\r')
        line->pop_back();
    return line;
}

namespace {

volatile std::sig_atomic_t resized = 0;

extern "C" void NoteResize(int) { resized = 1; }

} // namespace

std::size_t TerminalWidth(int fd)
{
    winsize size {};
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

void WatchTerminalSize()
{
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_handler = NoteResize;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;  // reads and writes go on undisturbed
        return ::sigaction(SIGWINCH, &action, nullptr) == 0;
    }();
    (void)installed;
}

bool TerminalResized()
{
    const bool noted = resized != 0;
    resized = 0;
    return noted;
}

} // namespace zarn::platform
