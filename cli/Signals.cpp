#include "cli/Signals.h"

#include <csignal>
#include <initializer_list>
#include <signal.h>
#include <unistd.h>

#include "platform/Interrupt.h"
#include "platform/TempNames.h"

namespace zarn::cli {
namespace {

bool pipeBroken = false;
bool errIsTerminal = false;
bool completed = false;
bool stoppedWithOutputInPlace = false;

extern "C" void Note(int signal)
{
    if (!platform::StopRequested()) {
        // On a terminal the progress line gives way to the message; elsewhere a line break ends it.
        static const char onTerminal[] = "\r\033[Kzarn-cli: interrupted; stopping once the files are erased\n";
        static const char elsewhere[] = "\nzarn-cli: interrupted; stopping once the files are erased\n";
        ssize_t ignored = errIsTerminal ? ::write(2, onTerminal, sizeof onTerminal - 1)
                                        : ::write(2, elsewhere, sizeof elsewhere - 1);
        (void)ignored;
    }
    // A streamed transfer stops at its next block.
    platform::RequestStop(signal);
}

} // namespace

void DeferInterrupts()
{
    errIsTerminal = ::isatty(STDERR_FILENO) == 1;
    struct sigaction action {};
    action.sa_handler = Note;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a prompt waiting for input gives up
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    // A closed pipe on standard output is a write error (EPIPE); the command cleans up
    // and FinishInterrupts ends the process by SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
}

bool Interrupted() { return platform::StopRequested(); }
void NoteCompleted() { completed = true; }
void NoteStoppedWithOutputInPlace() { stoppedWithOutputInPlace = true; }

void NoteBrokenPipe() { pipeBroken = true; }
bool PipeBroken() { return pipeBroken; }

int FinishInterrupts(int status)
{
    // A command that did all its work succeeded, whatever signal came after its last result.
    const bool stopped =
        platform::StopRequested() && !stoppedWithOutputInPlace && !(completed && status == 0);
    const int signal = stopped ? platform::StopSignal() : pipeBroken ? SIGPIPE : 0;
    if (signal != 0)
        platform::EndBySignal(signal);
    return status;
}

} // namespace zarn::cli
