#include "cli/Signals.h"

#include <csignal>
#include <initializer_list>
#include <signal.h>
#include <unistd.h>

#include "platform/Interrupt.h"
#include "platform/TempNames.h"

namespace zarn::cli {
namespace {

volatile std::sig_atomic_t noted = 0;

extern "C" void Note(int signal)
{
    if (noted == 0) {
        static const char text[] = "\nzarn-cli: interrupted; stopping once the files are cleaned up\n";
        ssize_t ignored = ::write(2, text, sizeof text - 1);
        (void)ignored;
    }
    noted = signal;
    // A streamed transfer stops at its next block.
    platform::RequestStop(signal);
}

} // namespace

void DeferInterrupts()
{
    struct sigaction action {};
    action.sa_handler = Note;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a prompt waiting for input gives up
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    // A closed pipe on standard output is a write error, reported and cleaned up.
    std::signal(SIGPIPE, SIG_IGN);
}

bool Interrupted() { return noted != 0; }

int FinishInterrupts(int status)
{
    if (noted != 0) {
        // Dying by the signal skips the exit handlers: the private directory goes here.
        ::rmdir(platform::TempDirectory().c_str());
        std::signal(noted, SIG_DFL);
        std::raise(noted);
    }
    return status;
}

} // namespace zarn::cli
