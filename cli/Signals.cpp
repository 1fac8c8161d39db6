#include "cli/Signals.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "cli/Texts.h"
#include "platform/Descriptor.h"
#include "platform/Interrupt.h"
#include "platform/Translation.h"

namespace zarn::cli {
namespace {

bool pipeBroken = false;
// The interrupt's message, in the user's language, made before any signal can come.
char interruptedLine[256] = "";
std::size_t interruptedSize = 0;
bool errIsTerminal = false;
bool completed = false;
bool stoppedWithOutputInPlace = false;

void Note(int signal)
{
    if (!platform::StopRequested()) {
        platform::WriteNotice(interruptedLine, interruptedSize);
    }
    // A streamed transfer stops at its next block.
    platform::RequestStop(signal);
}

} // namespace

void DeferInterrupts()
{
    errIsTerminal = platform::IsTerminal(platform::StandardError);
    // On a terminal the progress line gives way to the message; elsewhere a line break ends it.
    const std::string line = std::string(errIsTerminal ? "\r\033[K" : "\n") + "zarn-cli: " +
                             Tr("interrupted; stopping once the files are erased") + "\n";
    interruptedSize = std::min(line.size(), sizeof interruptedLine);
    std::memcpy(interruptedLine, line.data(), interruptedSize);
    // A closed pipe on standard output is a write error (EPIPE); the command cleans up
    // and FinishInterrupts ends the process by SIGPIPE.
    platform::CatchStopSignals(Note);
}

bool Interrupted() { return platform::StopRequested(); }
void NoteCompleted() { completed = true; }
void NoteStoppedWithOutputInPlace() { stoppedWithOutputInPlace = true; }

void NoteBrokenPipe() { pipeBroken = true; }
bool PipeBroken() { return pipeBroken; }

void ResetSignals()
{
    platform::ClearStop();
    pipeBroken = false;
    completed = false;
    stoppedWithOutputInPlace = false;
}

int FinishInterrupts(int status)
{
    // A command that did all its work succeeded, whatever signal came after its last result.
    const bool stopped =
        platform::StopRequested() && !stoppedWithOutputInPlace && !(completed && status == 0);
    const int signal = stopped ? platform::StopSignal() : pipeBroken ? platform::BrokenPipeSignal : 0;
    if (stopped) {
        // The files are erased: the stop is over, and no failure.
        const std::string line = std::string("zarn-cli: ") + platform::Translate("stopped") + "\n";
        platform::WriteNotice(line.data(), line.size());
    }
    if (signal != 0)
        platform::EndBySignal(signal);
    return status;
}

} // namespace zarn::cli
