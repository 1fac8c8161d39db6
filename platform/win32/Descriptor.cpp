/*
 * Implements reading, writing and positioning on CRT file descriptors for Windows, turning to the
 * Win32 handle to learn what kind of file is behind one. Reads and writes leave their outcome in
 * SetFailureReason, with 0 for success.
 */
#include "platform/Descriptor.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <io.h>

#include "Wide.h"
#include "platform/Files.h"
#include "platform/WriteLoop.h"

namespace zarn::platform {

bool CloseDescriptor(int fd) { return ::_close(fd) == 0; }

int OpenDescriptor(const std::string& path)
{
    return win32::OpenDescriptorFor(path, GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, _O_RDONLY);
}

int OpenForAppending(const std::string& path)
{
    return win32::OpenDescriptorFor(path, FILE_APPEND_DATA, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, _O_WRONLY | _O_APPEND);
}

// A console, not any character device (NUL is one too).
bool IsTerminal(int fd)
{
    DWORD mode = 0;
    return ::GetConsoleMode(win32::HandleOf(fd), &mode) != 0;
}

std::int64_t ReadDescriptor(int fd, void* buffer, std::size_t count)
{
    // _read returns an int, so one call asks for at most 1 GiB; a caller wanting more has to call
    // again.
    const int n = ::_read(fd, buffer, static_cast<unsigned>(std::min<std::size_t>(count, 1u << 30)));
    // A pipe whose writer has gone has ended.
    if (n < 0 && errno == EPIPE)
        return 0;
    SetFailureReason(n < 0 ? errno : 0);
    return n;
}

bool WriteDescriptor(int fd, const void* data, std::size_t count)
{
    const Written written = WriteLoop(data, count, [fd](const char* p, std::size_t n) {
        return ::_write(fd, p, static_cast<unsigned>(std::min<std::size_t>(n, 1u << 30)));
    });
    SetFailureReason(written.failed ? errno : 0);
    return written.count == count;
}

std::int64_t PositionForWritesAt(int fd)
{
    // Pipes and consoles have no position to write at, which -1 reports.
    if (::GetFileType(win32::HandleOf(fd)) != FILE_TYPE_DISK)
        return -1;
    return ::_lseeki64(fd, 0, SEEK_CUR);
}

bool WriteAt(int fd, const void* data, std::size_t count, std::int64_t offset)
{
    // The write below moves the file position, so it is noted here and put back afterwards.
    const std::int64_t at = ::_lseeki64(fd, 0, SEEK_CUR);
    bool done = at >= 0 && ::_lseeki64(fd, offset, SEEK_SET) == offset &&
                ::_write(fd, data, static_cast<unsigned>(count)) == static_cast<int>(count);
    // Kept now, because the seek that follows can overwrite errno.
    const int reason = errno;
    // `done` stands last so that the position is restored even when the write failed.
    done = at >= 0 && ::_lseeki64(fd, at, SEEK_SET) == at && done;
    SetFailureReason(done ? 0 : reason);
    return done;
}

} // namespace zarn::platform
