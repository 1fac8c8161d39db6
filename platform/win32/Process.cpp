#include "platform/Process.h"

#include <bit>
#include <fcntl.h>
#include <io.h>

#include "Wide.h"

#include <shellapi.h>
#include "platform/Descriptor.h"

namespace zarn::platform {

// The arguments as typed, in UTF-8, whatever the code page: argv holds them
// in the code page, where a name outside it is lost.
std::vector<std::string> ProgramArguments(int, char**)
{
    std::vector<std::string> arguments;
    int count = 0;
    if (wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i)
            arguments.push_back(win32::Narrow(wide[i]));
        ::LocalFree(wide);
    }
    return arguments;
}

// No core files on Windows; error reports with memory dumps are left to the
// system's settings.
void KeepMemoryPrivate() {}

void UseStandardStreamsAsBytes()
{
    for (int fd : {StandardInput, StandardOutput, StandardError})
        ::_setmode(fd, _O_BINARY);
    ::SetConsoleOutputCP(CP_UTF8);
    ::SetConsoleCP(CP_UTF8);
    // The progress line redraws itself with "\r" and the erase-line sequence.
    const HANDLE err = win32::HandleOf(StandardError);
    DWORD mode = 0;
    if (::GetConsoleMode(err, &mode))
        ::SetConsoleMode(err, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

unsigned ProcessorsAllowed()
{
    DWORD_PTR process = 0, system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0)
        return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
    SYSTEM_INFO info {};
    ::GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}

} // namespace zarn::platform
