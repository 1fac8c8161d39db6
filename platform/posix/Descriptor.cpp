/*
 * Wraps POSIX calls on plain descriptors, not on the handles of Files.h, which are one higher. The
 * functions that open, read or write pass errno to SetFailureReason, or 0 on success.
 * PositionForWritesAt tells whether a descriptor suits WriteAt, and the offset to start from.
 */
#include "platform/Descriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Files.h"
#include "platform/WriteLoop.h"

namespace zarn::platform {

bool CloseDescriptor(int fd) { return ::close(fd) == 0; }

int OpenDescriptor(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    SetFailureReason(fd < 0 ? errno : 0);
    return fd;
}

int OpenForAppending(const std::string& path)
{
    // A link as the last part of the path is refused, and a new file is open to its owner only.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    SetFailureReason(fd < 0 ? errno : 0);
    return fd;
}

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

std::int64_t ReadDescriptor(int fd, void* buffer, std::size_t count)
{
    ssize_t n;
    do {
        n = ::read(fd, buffer, count);
    } while (n < 0 && errno == EINTR);
    SetFailureReason(n < 0 ? errno : 0);
    return n;
}

bool WriteDescriptor(int fd, const void* data, std::size_t count)
{
    const Written written = WriteLoop(data, count, [fd](const char* p, std::size_t n) { return ::write(fd, p, n); });
    SetFailureReason(written.failed ? errno : 0);
    // A write that stores nothing without an error gives false with reason 0.
    return written.count == count;
}

std::int64_t PositionForWritesAt(int fd)
{
    struct stat st {};
    // Pipes and terminals have no offset, and on Linux pwrite to an appending descriptor ignores
    // the one given.
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (::fcntl(fd, F_GETFL) & O_APPEND) != 0)
        return -1;
    return ::lseek(fd, 0, SEEK_CUR);
}

bool WriteAt(int fd, const void* data, std::size_t count, std::int64_t offset)
{
    const bool done = ::pwrite(fd, data, count, offset) == static_cast<ssize_t>(count);
    SetFailureReason(done ? 0 : errno);
    return done;
}

} // namespace zarn::platform
