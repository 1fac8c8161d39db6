#include "ui/TerminationSignals.h"

#include <algorithm>
#include <csignal>
#include <iterator>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QTimer>

#include "platform/Interrupt.h"
#include "ui/Dialog.h"

namespace zarn::ui {
namespace {

constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int RetryMs = 100;
int wakeUp[2] = {-1, -1};  // the handler writes to [0], the event loop reads [1]

void Handler(int signal)
{
    // The running step stops at its next chunk, even before the event loop looks.
    platform::RequestStop(signal);
    const char byte = 1;
    [[maybe_unused]] ssize_t ignored = ::write(wakeUp[0], &byte, 1);
}

} // namespace

int FinishBySignal(int status)
{
    const int signal = platform::StopSignal();
    if (std::find(std::begin(Signals), std::end(Signals), signal) == std::end(Signals))
        return status;
    platform::EndBySignal(signal);
}

TerminationSignals::TerminationSignals(Dialog& dialog) : dialog_(dialog)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, wakeUp) != 0)
        return;
    notifier_ = new QSocketNotifier(wakeUp[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Received(); });
    struct sigaction action {};
    action.sa_handler = Handler;
    // A signal that follows finds the same handler: the clean-up is not cut short.
    action.sa_flags = SA_RESTART;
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
    CloseModalBoxes();
    EndWhenIdle();
}

void TerminationSignals::CloseModalBoxes()
{
    // Message boxes answer No or Cancel, file boxes and child dialogs are cancelled.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QDialog*>(widget);
        if (box && box != dialog_.Window() && box->isVisible() && box->isModal())
            box->reject();
    }
}

void TerminationSignals::EndWhenIdle()
{
    if (!dialog_.TakesInput()) {
        // A box put up since is closed as well.
        CloseModalBoxes();
        QTimer::singleShot(RetryMs, this, [this] { EndWhenIdle(); });
        return;
    }
    dialog_.End(2);
}

} // namespace zarn::ui
