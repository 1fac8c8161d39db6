/*
 * Routes SIGINT, SIGTERM and SIGHUP to one function given by the caller, and writes notices
 * straight to standard error.
 */
#include "platform/Interrupt.h"

#include <csignal>
#include <initializer_list>
#include <signal.h>
#include <unistd.h>

namespace zarn::platform {
namespace {

void (*handler)(int) = nullptr;

extern "C" void Noted(int signal)
{
    if (handler)
        handler(signal);
}

} // namespace

void CatchStopSignals(void (*noted)(int signal))
{
    // Stored before the handlers are installed, so that a signal coming right afterwards already
    // finds it.
    handler = noted;
    struct sigaction action {};
    action.sa_handler = Noted;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a prompt waiting for input gives up
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    // A write to a pipe without a reader now fails with EPIPE instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
}

void WriteNotice(const char* text, std::size_t size)
{
    const ssize_t ignored = ::write(STDERR_FILENO, text, size);
    (void)ignored;
}

static_assert(SIGHUP == HangUpSignal && SIGINT == InterruptSignal && SIGPIPE == BrokenPipeSignal &&
              SIGTERM == TerminateSignal);

} // namespace zarn::platform
