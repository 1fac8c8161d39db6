/*
 * Provides the program's file operations on Windows, through Handles that are CRT descriptors plus
 * one. Win32 uses CRT calls for plain reading, writing and seeking, and system calls where an
 * offset, a rename or a flush is involved. Operations leave a failure reason behind, with 0 for
 * success, so it has to be read before the next operation replaces it. Callers reach all this
 * through SystemFiles, which wraps Win32 in two further layers and hands out the outermost.
 */
#include "platform/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>

#include "Wide.h"
#include "platform/FileStatus.h"
#include "platform/GrowingFiles.h"
#include "platform/SealedTemporaries.h"
#include "platform/WriteLoop.h"

namespace zarn::platform {
namespace {

using win32::HandleOf;
using win32::OpenDescriptorFor;
using win32::Wide;

int Fd(Handle handle) { return handle - 1; }
// Descriptor 0 becomes Handle 1, so 0 never stands for an open file, and every failed open becomes
// -1.
Handle FromFd(int fd) { return fd < 0 ? -1 : fd + 1; }

// `result`, noting errno as the reason when `failed`, none otherwise.
template <class T>
T Noted(T result, bool failed)
{
    // errno is read only here, so nothing between the failing call and Noted may change it.
    SetFailureReason(failed ? errno : 0);
    return result;
}

// The calls of the CRT move at most this much at once.
constexpr std::size_t Piece = 1u << 30;

// Keeps no data of its own: each operation works from the Handle or path it is given, so a single
// object serves all files.
class Win32 final : public FileApi {
public:
    Handle OpenRead(const std::string& path) override
    {
        const int fd = OpenDescriptorFor(path, GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, _O_RDONLY);
        // A folder gets the plain reason EISDIR in place of whatever the failed open left.
        // StatusOf follows links, so a link to a folder counts too.
        if (fd < 0 && StatusOf(path).IsDirectory())
            SetFailureReason(EISDIR);
        return FromFd(fd);
    }
    Handle Create(const std::string& path) override
    {
        // CREATE_ALWAYS empties a file that is already there, whereas CREATE_NEW in CreateNew
        // fails on one.
        return FromFd(OpenDescriptorFor(path, GENERIC_WRITE, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, _O_WRONLY));
    }
    Handle CreateNew(const std::string& path) override
    {
        return FromFd(OpenDescriptorFor(path, GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, _O_WRONLY));
    }
    // Only the erase opens for writing in place: a device or a folder is refused.
    Handle OpenReadWrite(const std::string& path) override
    {
        // EntryStatusOf does not follow links, so a link is refused as well, even one to a regular
        // file.
        if (!EntryStatusOf(path).IsRegular()) {
            SetFailureReason(0);
            return -1;
        }
        return FromFd(OpenDescriptorFor(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                        _O_RDWR));
    }
    bool Delete(const std::string& path) override
    {
        return ::DeleteFileW(Wide(path).c_str()) ? Noted(true, false) : win32::NoteLastError();
    }
    bool Rename(const std::string& from, const std::string& to, bool replace) override
    {
        // On failure MoveWithoutReplacing has already noted the reason, so false is passed on
        // without touching it.
        if (!replace)
            return MoveWithoutReplacing(from, to) ? Noted(true, false) : false;
        const std::wstring target = Wide(to);
        // An existing file is replaced in one step; a new name is a plain move.
        if (::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES &&
            ::ReplaceFileW(target.c_str(), Wide(from).c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                           nullptr))
            return Noted(true, false);
        // Reached for a new name but also after ReplaceFileW has failed, so this move must be
        // allowed to replace too.
        if (::MoveFileExW(Wide(from).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return Noted(true, false);
        return win32::NoteLastError();
    }
    std::int64_t Seek(Handle handle, std::int64_t offset, SeekOrigin origin) override
    {
        const int whence = origin == SeekOrigin::Start ? SEEK_SET : origin == SeekOrigin::End ? SEEK_END : SEEK_CUR;
        const std::int64_t at = ::_lseeki64(Fd(handle), offset, whence);
        return Noted(at, at < 0);
    }
    std::int64_t Read(Handle handle, void* buffer, std::size_t count) override
    {
        // _read returns an int, so a larger request is cut to Piece and the caller sees a short
        // count.
        const int n = ::_read(Fd(handle), buffer, static_cast<unsigned>(std::min(count, Piece)));
        return Noted(static_cast<std::int64_t>(n), n < 0);
    }
    // A read with its offset in an OVERLAPPED, as WriteAt; past the end it
    // fails with ERROR_HANDLE_EOF.
    std::int64_t ReadAt(Handle handle, void* buffer, std::size_t count, std::int64_t offset) override
    {
        const HANDLE file = HandleOf(Fd(handle));
        auto* p = static_cast<char*>(buffer);
        std::size_t got = 0;
        // Repeats until the buffer is full or the file ends, so a count below `count` means the
        // end was reached. An error after some pieces still returns -1, and the bytes already read
        // are not reported.
        while (got < count) {
            const std::uint64_t at = static_cast<std::uint64_t>(offset) + got;
            OVERLAPPED place {};
            // The structure takes the offset in two 32-bit halves: 5 GiB, 0x140000000, becomes
            // Offset 0x40000000 and OffsetHigh 1.
            place.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
            place.OffsetHigh = static_cast<DWORD>(at >> 32);
            DWORD n = 0;
            if (!::ReadFile(file, p + got, static_cast<DWORD>(std::min(count - got, Piece)), &n, &place)) {
                const DWORD error = ::GetLastError();
                if (error == ERROR_HANDLE_EOF)
                    break;
                SetFailureReason(win32::ReasonOf(error));
                return -1;
            }
            // A read that succeeds with no bytes is an end as well; without this break the loop
            // would never finish.
            if (n == 0)
                break;
            got += n;
        }
        return Noted(static_cast<std::int64_t>(got), false);
    }
    std::int64_t Write(Handle handle, const void* buffer, std::size_t count) override
    {
        const int fd = Fd(handle);
        const Written written = WriteLoop(buffer, count, [fd](const char* p, std::size_t n) {
            return ::_write(fd, p, static_cast<unsigned>(std::min(n, Piece)));
        });
        return Noted(written.Result(), written.failed);
    }
    // A write with its offset in an OVERLAPPED waits for its end on a
    // handle opened for synchronous writes, and moves the file pointer.
    std::int64_t WriteAt(Handle handle, const void* buffer, std::size_t count, std::int64_t offset) override
    {
        const HANDLE file = HandleOf(Fd(handle));
        const auto* start = static_cast<const char*>(buffer);
        const Written written = WriteLoop(buffer, count, [&](const char* p, std::size_t n) -> std::int64_t {
            // The place follows from how far `p` has moved into the buffer: 4096 bytes in, with an
            // offset of 10000, the piece goes to 14096.
            const std::uint64_t at = static_cast<std::uint64_t>(offset) + static_cast<std::uint64_t>(p - start);
            OVERLAPPED place {};
            place.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
            place.OffsetHigh = static_cast<DWORD>(at >> 32);
            DWORD stored = 0;
            if (::WriteFile(file, p, static_cast<DWORD>(std::min(n, Piece)), &stored, &place))
                return stored;
            // WriteFile does not set errno, yet Noted below takes the reason from there.
            errno = win32::ReasonOf(::GetLastError());
            return -1;
        });
        return Noted(written.Result(), written.failed);
    }
    bool Sync(Handle handle) override
    {
        return ::FlushFileBuffers(HandleOf(Fd(handle))) ? Noted(true, false) : win32::NoteLastError();
    }
    bool Close(Handle handle) override
    {
        const bool done = ::_close(Fd(handle)) == 0;
        return Noted(done, !done);
    }
};

} // namespace

bool MoveWithoutReplacing(const std::string& from, const std::string& to)
{
    // Without MOVEFILE_REPLACE_EXISTING the system itself refuses an existing `to`. Checking first
    // and moving afterwards would leave a gap in which another process could create the name.
    if (::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_WRITE_THROUGH))
        return true;
    return win32::NoteLastError();
}

std::string ReasonText(int reason)
{
    if (reason == 0)
        return {};
    char buffer[256];
    if (::strerror_s(buffer, sizeof buffer, reason) != 0)
        return "Unknown error";
    return buffer;
}

FileApi& SystemFiles()
{
    // Each layer holds on to the one before it, so the order of these three matters: they are
    // built on the first call, innermost first, and destroyed in reverse.
    static Win32 files;
    static SealedTemporaries sealed(files);
    static GrowingFiles growing(sealed);
    return growing;
}

// Windows keeps no permission bits; the modification time is taken over.
bool ApplyAttributes(Handle handle, const FileAttributes& attributes)
{
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    // `now` becomes the access time in either case, and the write time too unless keepTime asks
    // for the given one. The null argument below leaves the creation time alone.
    const FILETIME written =
        attributes.keepTime ? win32::ToFileTime(attributes.seconds, attributes.nanoseconds) : now;
    if (!::SetFileTime(HandleOf(Fd(handle)), nullptr, &now, &written))
        return win32::NoteLastError();
    SetFailureReason(0);
    return true;
}

void StartWriteback(Handle, std::int64_t, std::int64_t) {}
void FinishWriteback(Handle, std::int64_t, std::int64_t) {}
void WriteBehindPaced(Handle, std::int64_t, std::int64_t) {}

// A rename is on storage once MoveFileEx with MOVEFILE_WRITE_THROUGH returns.
bool SyncFolderOf(const std::string&) { return true; }

// True for a free name, a regular file or a link, the link judged by itself and not by its target.
// Folders, pipes and devices give false.
bool WrittenByRename(const std::string& path)
{
    const FileStatus status = EntryStatusOf(path);
    return !status.Exists() || status.IsRegular() || status.kind == EntryKind::Link;
}

} // namespace zarn::platform
