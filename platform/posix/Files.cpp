#include "platform/Files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/GrowingFiles.h"
#include "platform/SealedTemporaries.h"
#include "platform/WriteLoop.h"

namespace zarn::platform {
namespace {

// `result`, noting errno as the reason when `failed`, none otherwise.
template <class T>
T Noted(T result, bool failed)
{
    SetFailureReason(failed ? errno : 0);
    return result;
}

// Handles are descriptors plus one, so that descriptor 0 is never mistaken for a failure.
int Fd(Handle handle) { return handle - 1; }
Handle FromFd(int fd) { return Noted(fd < 0 ? -1 : fd + 1, fd < 0); }

class Posix final : public FileApi {
public:
    Handle OpenRead(const std::string& path) override
    {
        int fd = OpenWithoutWaiting(path, O_RDONLY);
        if (fd < 0)
            return Noted(-1, true);
        // Directories open for reading on POSIX, but are not files to the steps.
        struct stat st {};
        if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
            const int reason = S_ISDIR(st.st_mode) ? EISDIR : errno;
            ::close(fd);
            errno = reason;
            return Noted(-1, true);
        }
        return FromFd(fd);
    }
    Handle Create(const std::string& path) override
    {
        return FromFd(OpenWithoutWaiting(path, O_WRONLY | O_CREAT | O_TRUNC));
    }
    Handle CreateNew(const std::string& path) override
    {
        return FromFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    }
    bool Rename(const std::string& from, const std::string& to, bool replace) override
    {
        const bool done = Move(from, to, replace);
        return Noted(done, !done);
    }
    // Only the erase opens for writing in place: a link or a device is refused,
    // so erasing a name never overwrites another file or deletes a device node.
    Handle OpenReadWrite(const std::string& path) override
    {
        int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return Noted(-1, true);
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return Noted(-1, false);
        }
        return FromFd(fd);
    }
    bool Delete(const std::string& path) override
    {
        const bool done = ::unlink(path.c_str()) == 0;
        return Noted(done, !done);
    }
    std::int64_t Seek(Handle handle, std::int64_t offset, SeekOrigin origin) override
    {
        int whence = origin == SeekOrigin::Start ? SEEK_SET : origin == SeekOrigin::End ? SEEK_END : SEEK_CUR;
        const off_t at = ::lseek(Fd(handle), offset, whence);
        return Noted(static_cast<std::int64_t>(at), at < 0);
    }
    std::int64_t Read(Handle handle, void* buffer, std::size_t count) override
    {
        ssize_t n;
        do {
            n = ::read(Fd(handle), buffer, count);
        } while (n < 0 && errno == EINTR);
        return Noted(static_cast<std::int64_t>(n), n < 0);
    }
    std::int64_t ReadAt(Handle handle, void* buffer, std::size_t count, std::int64_t offset) override
    {
        auto* p = static_cast<char*>(buffer);
        std::size_t got = 0;
        while (got < count) {
            const ssize_t n = ::pread(Fd(handle), p + got, count - got, static_cast<off_t>(offset + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return Noted(-1, true);
            if (n == 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        return Noted(static_cast<std::int64_t>(got), false);
    }
    std::int64_t Write(Handle handle, const void* buffer, std::size_t count) override
    {
        const int fd = Fd(handle);
        const Written written =
            WriteLoop(buffer, count, [fd](const char* p, std::size_t n) { return ::write(fd, p, n); });
        return Noted(written.Result(), written.failed);
    }
    std::int64_t WriteAt(Handle handle, const void* buffer, std::size_t count, std::int64_t offset) override
    {
        const int fd = Fd(handle);
        const auto* start = static_cast<const char*>(buffer);
        const Written written = WriteLoop(buffer, count, [fd, start, offset](const char* p, std::size_t n) {
            return ::pwrite(fd, p, n, static_cast<off_t>(offset + (p - start)));
        });
        return Noted(written.Result(), written.failed);
    }
    // Data and metadata: a file renamed into place keeps its mode and time.
    bool Sync(Handle handle) override
    {
        const bool done = ::fsync(Fd(handle)) == 0;
        return Noted(done, !done);
    }
    bool Close(Handle handle) override
    {
        const bool done = ::close(Fd(handle)) == 0;
        return Noted(done, !done);
    }

private:
    static bool Move(const std::string& from, const std::string& to, bool replace)
    {
        return replace ? ::rename(from.c_str(), to.c_str()) == 0 : MoveWithoutReplacing(from, to);
    }
    // A named pipe opens at once, without waiting for its other end (a pipe
    // without a writer then reads as empty; one without a reader cannot be
    // created); the descriptor then blocks as usual.
    static int OpenWithoutWaiting(const std::string& path, int flags)
    {
        int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
        if (fd >= 0)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }
};

// strerror_r comes in two forms: GNU's returns the text, POSIX's fills the buffer.
[[maybe_unused]] const char* ReasonIn(const char* text, const char*) { return text; }
[[maybe_unused]] const char* ReasonIn(int, const char* buffer) { return buffer; }

} // namespace

bool MoveWithoutReplacing(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without the flag: a hard link fails as well when `to` exists.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

std::string ReasonText(int reason)
{
    if (reason == 0)
        return {};
    char buffer[256];
    buffer[0] = '\0';
    return ReasonIn(::strerror_r(reason, buffer, sizeof buffer), buffer);
}

FileApi& SystemFiles()
{
    static Posix posix;
    static SealedTemporaries sealed(posix);
    static GrowingFiles growing(sealed);
    return growing;
}

bool ApplyAttributes(Handle handle, const FileAttributes& attributes)
{
    const int fd = handle - 1;
    struct timespec times[2] {};
    times[0].tv_nsec = UTIME_NOW;
    if (attributes.keepTime) {
        times[1].tv_sec = static_cast<time_t>(attributes.seconds);
        times[1].tv_nsec = attributes.nanoseconds;
    } else {
        times[1].tv_nsec = UTIME_NOW;
    }
    const bool done = ::fchmod(fd, attributes.mode & 0777) == 0 && ::futimens(fd, times) == 0;
    return Noted(done, !done);
}

void StartWriteback(Handle handle, std::int64_t offset, std::int64_t length)
{
    if (handle > 0)
        (void)::sync_file_range(Fd(handle), offset, length, SYNC_FILE_RANGE_WRITE);
}

void FinishWriteback(Handle handle, std::int64_t offset, std::int64_t length)
{
    if (handle > 0)
        (void)::sync_file_range(Fd(handle), offset, length,
                                SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
}

void WriteBehindPaced(Handle handle, std::int64_t offset, std::int64_t length)
{
    const int fd = Fd(handle);
    ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
    if (offset >= length)
        ::sync_file_range(fd, offset - length, length,
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
}

bool SyncFolderOf(const std::string& path)
{
    auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Some file systems refuse to sync a directory; the rename itself stands.
    bool done = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return done;
}

bool WrittenByRename(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) != 0 ? errno == ENOENT : S_ISREG(st.st_mode) || S_ISLNK(st.st_mode);
}

} // namespace zarn::platform
