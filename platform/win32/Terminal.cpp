/*
 * Asks for a secret on the console with echo turned off, and measures the console's width. The
 * last width seen is kept in one atomic: WatchTerminalSize sets the starting value, and
 * TerminalResized compares against it and replaces it, so a change is reported once.
 */
#include "platform/Terminal.h"

#include <atomic>

#include "Wide.h"
#include "platform/Descriptor.h"
#include "platform/Interrupt.h"

namespace zarn::platform {
namespace {

std::atomic<std::size_t> lastWidth {0};

void Show(HANDLE out, const std::wstring& text)
{
    DWORD written = 0;
    ::WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

} // namespace

std::optional<std::string> ReadSecretLine(const std::string& prompt)
{
    // These names reach the console itself, even when the standard streams are redirected.
    const HANDLE in = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    const HANDLE out = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD saved = 0;
    std::optional<std::string> line;
    // The saved mode is needed to put echo back after the read; without it nothing is asked and
    // the result is empty.
    if (in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE && ::GetConsoleMode(in, &saved)) {
        ::SetConsoleMode(in, (saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT |
                                 ENABLE_PROCESSED_INPUT);
        Show(out, win32::Wide(prompt));
        std::wstring typed(4096, L'\0');
        DWORD count = 0;
        const bool read = ::ReadConsoleW(in, typed.data(), static_cast<DWORD>(typed.size()), &count, nullptr) != 0;
        ::SetConsoleMode(in, saved);
        // With echo off the typed line end is not shown either, so the cursor is moved on here.
        Show(out, L"\r\n");
        std::size_t end = 0;
        while (end < count && typed[end] != L'\r' && typed[end] != L'\n')
            ++end;
        // A line end read means a line typed; anything else is no answer.
        if (read && !StopRequested() && end < count)
            line = win32::Narrow(typed.data(), static_cast<int>(end));
        ::SecureZeroMemory(typed.data(), typed.size() * sizeof(wchar_t));
    }
    if (in != INVALID_HANDLE_VALUE)
        ::CloseHandle(in);
    if (out != INVALID_HANDLE_VALUE)
        ::CloseHandle(out);
    return line;
}

std::size_t TerminalWidth(int fd)
{
    CONSOLE_SCREEN_BUFFER_INFO info {};
    // Both edges lie inside the window: Left 0 and Right 119 make 120 columns.
    if (::GetConsoleScreenBufferInfo(win32::HandleOf(fd), &info) && info.srWindow.Right > info.srWindow.Left)
        return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
    return 80;
}

// The console sends no signal when resized: the width is looked at again.
void WatchTerminalSize() { lastWidth = TerminalWidth(StandardError); }

bool TerminalResized()
{
    const std::size_t width = TerminalWidth(StandardError);
    return lastWidth.exchange(width) != width;
}

} // namespace zarn::platform
