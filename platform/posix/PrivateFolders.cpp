#include "platform/PrivateFolders.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>  // renameat2
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/PrivateFolderParts.h"
#include "platform/WriteLoop.h"

namespace zarn::platform {
namespace folders {

std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::string name = e->d_name; name != "." && name != "..")
                names.push_back(name);
        ::closedir(d);
    }
    return names;
}

bool ReadOwnFile(const std::string& path, std::string& bytes)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
              st.st_size <= static_cast<off_t>(RecordLimit);
    bytes.clear();
    char buffer[4096];
    for (ssize_t n; ok && (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            ok = errno == EINTR;
            continue;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
        ok = bytes.size() <= RecordLimit;
    }
    ::close(fd);
    return ok;
}

bool IsAbsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::size_t LastSeparator(const std::string& path) { return path.rfind('/'); }

} // namespace folders

using namespace folders;

namespace {

// A folder is built under a staging name and renamed into shape once its lock
// and marker are in place, so a shaped folder always proves itself.
constexpr char StagingPrefix[] = ".zarn-new-";
constexpr int MakeAttempts = 8;

// The locks of the folders made here, by folder, with the process that made
// each (a forked child inherits the table, not the folders).
struct HeldLock {
    int fd;
    pid_t maker;
};
std::map<std::string, HeldLock>& HeldLocks()
{
    static std::map<std::string, HeldLock> held;
    return held;
}

bool WriteAll(int fd, const std::string& bytes)
{
    const Written written =
        WriteLoop(bytes.data(), bytes.size(), [fd](const char* p, std::size_t n) { return ::write(fd, p, n); });
    if (written.count < bytes.size() && !written.failed)
        errno = EIO;
    return written.count == bytes.size();
}

bool WriteMarker(const std::string& folder)
{
    int marker = ::open(Join(folder, MarkerName).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool written = marker >= 0 && WriteAll(marker, MarkerText);
    if (marker >= 0 && ::close(marker) != 0)
        written = false;
    return written;
}

// Renames a folder unless `to` exists.
bool RenameFolder(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// True when `folder` still holds the lock file `lock` is open on and the
// marker: a sweep that took the staging folder's lock before this run held
// it may have removed them.
bool IsBuiltAsMade(const std::string& folder, int lock)
{
    struct stat held {};
    struct stat named {};
    return ::fstat(lock, &held) == 0 && ::lstat(Join(folder, LockName).c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino &&
           ::stat(folder.c_str(), &named) == 0 && (named.st_mode & 07777) == 0700 && HasMarker(folder);
}

// The lock file of `folder`, a regular file of this user, taken at once; -1 otherwise.
int TakeLock(const std::string& folder)
{
    const int lock = ::open(Join(folder, LockName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (lock >= 0 && ::fstat(lock, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        ::flock(lock, LOCK_EX | LOCK_NB) == 0)
        return lock;
    if (lock >= 0)
        ::close(lock);
    return -1;
}

// The lock of a folder left by a run that has ended, taken; -1 otherwise.
int ClaimFolder(const std::string& folder)
{
    const int lock = TakeLock(folder);
    if (lock >= 0 && !HasMarker(folder)) {
        ::close(lock);
        return -1;
    }
    return lock;
}

// A folder a run left before its marker and lock were both in place, or
// after it began to remove them: nothing in it but a marker (`withMarker`) and
// a lock, each a regular file of this user, the lock taken at once. The lock,
// or -1 when there is none; nullopt when the folder is not such a husk.
std::optional<int> ClaimHusk(const std::string& folder, bool withMarker)
{
    bool hasLock = false;
    for (const std::string& name : Entries(folder)) {
        struct stat st {};
        const bool own = name == LockName || (withMarker && name == MarkerName);
        if (!own || ::lstat(Join(folder, name.c_str()).c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid())
            return std::nullopt;
        hasLock = hasLock || name == LockName;
    }
    if (!hasLock)
        return -1;
    if (const int lock = TakeLock(folder); lock >= 0)
        return lock;
    return std::nullopt;
}

} // namespace

bool folders::WriteRecord(const std::string& record, const std::string& text)
{
    const std::string part = record + PartSuffix;
    int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool written = WriteAll(fd, text);
    int reason = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        reason = errno;
    }
    if (written && ::rename(part.c_str(), record.c_str()) == 0)
        return true;
    if (written)
        reason = errno;
    ::unlink(part.c_str());
    errno = reason;
    return false;
}

bool HasStagingFolderShape(const std::string& name)
{
    const std::size_t prefix = sizeof StagingPrefix - 1;
    return name.size() == prefix + 6 && name.compare(0, prefix, StagingPrefix) == 0 &&
           std::all_of(name.begin() + prefix, name.end(), IsNameCharacter);
}

std::string MakePrivateFolder(const std::string& base)
{
    for (int attempt = 0; attempt < MakeAttempts; ++attempt) {
        std::string staging = base + "/" + StagingPrefix + "XXXXXX";
        if (!::mkdtemp(staging.data()))
            return {};
        const std::string folder =
            base + "/zarn-" + std::to_string(::getpid()) + "-" + staging.substr(staging.size() - 6);
        int lock = ::open(Join(staging, LockName).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // The marker comes after the lock: a folder with a marker always has its lock.
        const bool built = lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) == 0 && WriteMarker(staging);
        const bool renamed = built && RenameFolder(staging, folder);
        if (renamed && IsBuiltAsMade(folder, lock)) {
            HeldLocks()[folder] = {lock, ::getpid()};
            return folder;
        }
        // Until its lock is held a staging folder may be swept by another
        // start (gone, or its lock taken), and the final name may be taken:
        // then this run starts afresh.
        const int reason = renamed ? ENOENT : errno;
        RemoveOwnFiles(renamed ? folder : staging);
        if (lock >= 0)
            ::close(lock);
        if (reason != ENOENT && reason != EEXIST && reason != EWOULDBLOCK) {
            errno = reason;
            return {};
        }
    }
    errno = EAGAIN;
    return {};
}

void RemovePrivateFolder(const std::string& folder)
{
    auto held = HeldLocks().find(folder);
    if (held == HeldLocks().end() || held->second.maker != ::getpid() || !OnlyOwnFilesLeft(folder))
        return;
    RemoveOwnFiles(folder);
    ::close(held->second.fd);
    HeldLocks().erase(held);
}

void LeftFolder::RemoveWhenEmpty()
{
    // Without a lock taken there is nothing to unlink: a run may be making
    // its lock in a staging folder that was empty a moment ago.
    if (lock_ < 0)
        ::rmdir(folder_.c_str());
    else if (OnlyOwnFilesLeft(folder_))
        RemoveOwnFiles(folder_);
}

std::optional<LeftFolder> folders::Claim(const std::string& folder, bool shaped)
{
    if (const int lock = shaped ? ClaimFolder(folder) : -1; lock >= 0) {
        LeftFolder left(folder, lock);
        Collect(folder, left, 0);
        return left;
    }
    if (const std::optional<int> husk = ClaimHusk(folder, !shaped))
        return LeftFolder(folder, *husk);
    return std::nullopt;
}

} // namespace zarn::platform
