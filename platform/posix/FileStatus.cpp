/*
 * Turns the result of stat, lstat or fstat into a FileStatus. Each query makes its system call
 * while passing arguments to Converted, which takes errno at once on failure and otherwise copies
 * the fields, with KindOf naming the type. MakeFolder, RemoveEntry and RemoveFolder change entries
 * instead; MakeFolder notes a failure reason, while the two removals leave it in errno.
 */
#include "platform/FileStatus.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace zarn::platform {
namespace {

EntryKind KindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return EntryKind::Regular;
    if (S_ISDIR(mode))
        return EntryKind::Directory;
    if (S_ISCHR(mode))
        return EntryKind::CharacterDevice;
    if (S_ISBLK(mode))
        return EntryKind::BlockDevice;
    if (S_ISFIFO(mode))
        return EntryKind::Fifo;
    if (S_ISSOCK(mode))
        return EntryKind::Socket;
    if (S_ISLNK(mode))
        return EntryKind::Link;
    return EntryKind::Other;
}

FileStatus Converted(int result, const struct stat& st)
{
    FileStatus status;
    if (result != 0) {
        status.reason = errno;
        return status;
    }
    status.kind = KindOf(st.st_mode);
    status.size = static_cast<std::int64_t>(st.st_size);
    status.links = static_cast<std::int64_t>(st.st_nlink);
    status.device = static_cast<std::uint64_t>(st.st_dev);
    status.inode = static_cast<std::uint64_t>(st.st_ino);
    // Keeps the permission, set-id and sticky bits; the type bits are dropped, as `kind` tells the
    // type.
    status.mode = static_cast<unsigned>(st.st_mode & 07777);
    status.ours = st.st_uid == ::geteuid();
    status.modifiedSeconds = st.st_mtim.tv_sec;
    status.modifiedNanoseconds = st.st_mtim.tv_nsec;
    status.changedSeconds = st.st_ctim.tv_sec;
    status.changedNanoseconds = st.st_ctim.tv_nsec;
    return status;
}

} // namespace

FileStatus StatusOf(const std::string& path)
{
    struct stat st {};
    return Converted(::stat(path.c_str(), &st), st);
}

FileStatus EntryStatusOf(const std::string& path)
{
    struct stat st {};
    // The comma sets errno and yields -1, so an empty path takes the usual failure route without a
    // system call.
    return Converted(path.empty() ? (errno = ENOENT, -1) : ::lstat(path.c_str(), &st), st);
}

// Handles are descriptors plus one: handle 1 is descriptor 0, while 0 and below become -1 and fail
// with EBADF.
FileStatus StatusOf(Handle handle) { return DescriptorStatusOf(handle > 0 ? handle - 1 : -1); }

FileStatus DescriptorStatusOf(int fd)
{
    struct stat st {};
    return Converted(fd < 0 ? (errno = EBADF, -1) : ::fstat(fd, &st), st);
}

bool MakeFolder(const std::string& path)
{
    // An entry already there counts as success.
    const bool done = ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
    SetFailureReason(done ? 0 : errno);
    return done;
}

bool RemoveEntry(const std::string& path) { return ::unlink(path.c_str()) == 0; }
bool RemoveFolder(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

} // namespace zarn::platform
