/*
 * Converts between the program's UTF-8 names, errno values, descriptors and Unix times and their
 * Windows counterparts. Opening a file joins most of these: the path is widened, the handle
 * becomes a descriptor, and a failure is turned into an errno value and noted for the caller to
 * report.
 */
#include "Wide.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <io.h>

#include "platform/Files.h"

namespace zarn::platform::win32 {

std::wstring Wide(const std::string& text)
{
    // The system call treats a length of zero as an error, so empty text is answered here.
    if (text.empty())
        return {};
    // The first call measures and the second fills. As the length is given, no terminating null is
    // counted or written.
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string Narrow(const wchar_t* text, int length)
{
    // A negative length means the text ends at its null.
    if (length < 0)
        length = static_cast<int>(::wcslen(text));
    if (length == 0)
        return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, length, narrow.data(), size, nullptr, nullptr);
    return narrow;
}

std::string Slashed(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    while (path.size() > 3 && path.back() == '/')
        path.pop_back();
    return path;
}

int ReasonOf(DWORD error)
{
    switch (error) {
    case ERROR_SUCCESS:
        return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return EPIPE;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
        return EINVAL;
    default:
        // Codes not listed still give a nonzero reason, so a failure is not mistaken for success.
        return EIO;
    }
}

bool NoteLastError()
{
    SetFailureReason(ReasonOf(::GetLastError()));
    return false;
}

HANDLE HandleOf(int fd)
{
    if (fd < 0)
        return INVALID_HANDLE_VALUE;
    // A descriptor that is not open gives -1 here, which is INVALID_HANDLE_VALUE.
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

int OpenDescriptorFor(const std::string& path, DWORD access, DWORD disposition, DWORD attributes, int crtFlags)
{
    const HANDLE h = ::CreateFileW(Wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, disposition, attributes, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        NoteLastError();
        return -1;
    }
    // From here the descriptor owns the handle, and closing it closes both; if none could be made,
    // the handle must be closed separately.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), crtFlags | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        ::CloseHandle(h);
        SetFailureReason(EMFILE);
        return -1;
    }
    // Success replaces the reason that an earlier failure may have noted.
    SetFailureReason(0);
    return fd;
}

// FILETIME counts 100 ns from 1601.
constexpr std::int64_t UnixEpoch = 116444736000000000LL;

void FromFileTime(const FILETIME& time, std::int64_t& seconds, long& nanoseconds)
{
    const std::int64_t ticks =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime) -
        UnixEpoch;
    // Ten million ticks make a second: 15000000 ticks give 1 second and 500000000 nanoseconds.
    seconds = ticks / 10000000;
    nanoseconds = static_cast<long>(ticks % 10000000) * 100;
}

FILETIME ToFileTime(std::int64_t seconds, long nanoseconds)
{
    // What is below 100 ns is dropped: 1 second and 250 ns add 10000002 ticks to the epoch.
    const auto ticks = static_cast<std::uint64_t>(seconds * 10000000 + nanoseconds / 100 + UnixEpoch);
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return time;
}

} // namespace zarn::platform::win32
