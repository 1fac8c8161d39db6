#include "platform/Interrupt.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <io.h>

#include "Wide.h"
#include "platform/Files.h"
#include "platform/TempNames.h"

namespace zarn::platform {
namespace {

void (*handler)(int) = nullptr;
// Set once the process is about to end, so that a closing console's handler stops waiting.
std::atomic<bool> ending {false};

BOOL WINAPI OnConsoleEvent(DWORD event)
{
    const bool close = event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
    if (handler)
        handler(close ? HangUpSignal : InterruptSignal);
    // The system ends the process when this returns from a close: the run
    // gets the few seconds it allows to clean up first.
    if (close)
        for (int i = 0; i < 45 && !ending; ++i)
            ::Sleep(100);
    return TRUE;
}

} // namespace

// Windows has no signals to die by: the status is what a POSIX shell reports.
void EndBySignal(int signal)
{
    RemoveTempDirectories();
    ending = true;
    std::_Exit(128 + signal);
}

void CatchStopSignals(void (*noted)(int signal))
{
    handler = noted;
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void WriteNotice(const char* text, std::size_t size)
{
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(size), &written, nullptr);
}

long ReadUnlessStopped(int fd, void* buffer, unsigned long count)
{
    const HANDLE h = win32::HandleOf(fd);
    // A pipe is waited on in short spells, so that a stop ends the wait.
    if (::GetFileType(h) == FILE_TYPE_PIPE) {
        for (;;) {
            if (StopRequested())
                return 0;
            DWORD ready = 0;
            if (!::PeekNamedPipe(h, nullptr, 0, nullptr, &ready, nullptr)) {
                if (::GetLastError() == ERROR_BROKEN_PIPE) {
                    SetFailureReason(0);
                    return 0;
                }
                break;
            }
            if (ready > 0)
                break;
            ::Sleep(20);
        }
    }
    if (StopRequested())
        return 0;
    const int got = ::_read(fd, buffer, static_cast<unsigned>(count > (1ul << 30) ? (1ul << 30) : count));
    if (got < 0 && errno == EPIPE) {
        SetFailureReason(0);
        return 0;
    }
    SetFailureReason(got < 0 ? errno : 0);
    return got;
}

} // namespace zarn::platform
