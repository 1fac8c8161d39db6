/*
 * Describes files, folders, pipes and devices as a FileStatus on Windows, and makes and removes
 * entries. A path is first opened for its attributes alone; from there paths and descriptors share
 * OfHandle, which asks the system about the open handle. Only disk files get a size, times and an
 * identity.
 */
#include "platform/FileStatus.h"

#include <cerrno>
#include <io.h>

#include "Wide.h"

namespace zarn::platform {
namespace {

using win32::Wide;

FileStatus OfHandle(HANDLE h)
{
    FileStatus status;
    if (h == INVALID_HANDLE_VALUE || h == nullptr)
        return status;
    status.ours = true;
    switch (::GetFileType(h)) {
    case FILE_TYPE_CHAR:
        status.kind = EntryKind::CharacterDevice;
        return status;
    case FILE_TYPE_PIPE:
        status.kind = EntryKind::Fifo;
        return status;
    case FILE_TYPE_DISK:
        break;
    default:
        status.kind = EntryKind::Other;
        return status;
    }
    BY_HANDLE_FILE_INFORMATION info {};
    if (!::GetFileInformationByHandle(h, &info))
        return status;
    const DWORD a = info.dwFileAttributes;
    // The reparse point is tested first: a link to a folder carries the directory attribute too
    // and would otherwise pass for a folder.
    status.kind = (a & FILE_ATTRIBUTE_REPARSE_POINT) ? EntryKind::Link
                  : (a & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::Directory
                                                   : EntryKind::Regular;
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // Halves of 1 and 5 give 4294967301.
    status.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    status.links = info.nNumberOfLinks;
    status.device = info.dwVolumeSerialNumber;
    // The index is unique only within its volume, so two files are the same only if `device`
    // matches as well.
    status.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    // Made up from the kind and the read-only attribute; access control lists are not consulted.
    status.mode = status.kind == EntryKind::Directory ? 0700 : (a & FILE_ATTRIBUTE_READONLY) ? 0400 : 0600;
    win32::FromFileTime(info.ftLastWriteTime, status.modifiedSeconds, status.modifiedNanoseconds);
    // Windows keeps no change time; the last write stands for it.
    status.changedSeconds = status.modifiedSeconds;
    status.changedNanoseconds = status.modifiedNanoseconds;
    return status;
}

FileStatus OfPath(const std::string& path, bool entry)
{
    FileStatus none;
    none.reason = ENOENT;
    if (path.empty())
        return none;
    // CreateFileW opens folders only with FILE_FLAG_BACKUP_SEMANTICS. For `entry` the link itself
    // is opened, not its target.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (entry ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    const HANDLE h = ::CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        none.reason = win32::ReasonOf(::GetLastError());
        return none;
    }
    FileStatus status = OfHandle(h);
    ::CloseHandle(h);
    return status;
}

} // namespace

FileStatus StatusOf(const std::string& path) { return OfPath(path, false); }
FileStatus EntryStatusOf(const std::string& path) { return OfPath(path, true); }
// A Handle is a descriptor plus one: 1 means descriptor 0, while 0 and below mean none.
FileStatus StatusOf(Handle handle) { return DescriptorStatusOf(handle > 0 ? handle - 1 : -1); }
FileStatus DescriptorStatusOf(int fd) { return OfHandle(win32::HandleOf(fd)); }

bool MakeFolder(const std::string& path)
{
    // A drive ("C:") is there already.
    if ((path.size() == 2 && path[1] == ':') || ::CreateDirectoryW(Wide(path).c_str(), nullptr) ||
        ::GetLastError() == ERROR_ALREADY_EXISTS) {
        SetFailureReason(0);
        return true;
    }
    return win32::NoteLastError();
}

bool RemoveEntry(const std::string& path) { return ::DeleteFileW(Wide(path).c_str()) != 0; }
bool RemoveFolder(const std::string& path) { return ::RemoveDirectoryW(Wide(path).c_str()) != 0; }

} // namespace zarn::platform
