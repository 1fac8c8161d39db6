#include "cli/Console.h"

#include <cerrno>
#include <fcntl.h>
#include <istream>
#include <termios.h>
#include <unistd.h>

#include "platform/Descriptor.h"

namespace zarn::cli {
namespace {

void WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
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

} // namespace

std::optional<std::string> Console::ReadSecret(const std::string& prompt)
{
    const platform::Descriptor tty(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!tty.IsOpen())
        return std::nullopt;
    const int fd = tty.Get();
    std::optional<std::string> line;
    {
        EchoOff echoOff(fd);
        WriteAll(fd, prompt);
        std::string text;
        char c;
        for (;;) {
            ssize_t n = ::read(fd, &c, 1);
            if (n == 1 && c != '\n') {
                text += c;
                continue;
            }
            if (n == 1)
                line = std::move(text);
            break;  // end of input, an error or an interrupt: no answer
        }
        WriteAll(fd, "\n");
    }
    if (line && !line->empty() && line->back() == '\r')
        line->pop_back();
    return line;
}

std::optional<std::string> Console::ReadAnswer()
{
    std::string line;
    if (!std::getline(in, line))
        return std::nullopt;
    return line;
}

} // namespace zarn::cli
