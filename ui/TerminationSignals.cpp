#include "ui/TerminationSignals.h"

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>

#include "ui/Dialog.h"

namespace zarn::ui {
namespace {

constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int RetryMs = 100;
int wakeUp[2] = {-1, -1};  // the handler writes to [0], the event loop reads [1]

void Handler(int)
{
    const char byte = 1;
    [[maybe_unused]] ssize_t ignored = ::write(wakeUp[0], &byte, 1);
}

} // namespace

TerminationSignals::TerminationSignals(Dialog& dialog) : dialog_(dialog)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, wakeUp) != 0)
        return;
    notifier_ = new QSocketNotifier(wakeUp[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Received(); });
    struct sigaction action {};
    action.sa_handler = Handler;
    action.sa_flags = SA_RESTART | SA_RESETHAND;  // the second signal takes its default course
    sigemptyset(&action.sa_mask);
    for (int signal : Signals)
        ::sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    for (int signal : Signals)
        std::signal(signal, SIG_DFL);
    delete notifier_;
    for (int& fd : wakeUp)
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
}

void TerminationSignals::Received()
{
    char bytes[16];
    [[maybe_unused]] ssize_t ignored = ::read(wakeUp[1], bytes, sizeof bytes);
    EndWhenIdle();
}

void TerminationSignals::EndWhenIdle()
{
    if (!dialog_.TakesInput()) {
        QTimer::singleShot(RetryMs, this, [this] { EndWhenIdle(); });
        return;
    }
    dialog_.End(2);
}

} // namespace zarn::ui
