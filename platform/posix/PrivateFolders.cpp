#include "platform/PrivateFolders.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarn::platform {
namespace {

constexpr char MarkerText[] = "ZARN private folder\n";
// A folder is built under a staging name and renamed into shape once its lock
// and marker are in place, so a shaped folder always proves itself.
constexpr char StagingPrefix[] = ".zarn-new-";
constexpr int MakeAttempts = 8;
constexpr char RecordPrefix[] = "pending-";
constexpr char PartSuffix[] = ".part";
constexpr std::size_t RecordLimit = 65536;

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

const char* Env(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string Join(const std::string& folder, const char* name) { return folder + "/" + name; }

// The characters mkdtemp puts in a name.
bool IsNameCharacter(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The names in `folder` other than "." and "..".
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

bool OnlyOwnFilesLeft(const std::string& folder)
{
    for (const std::string& name : Entries(folder))
        if (name != MarkerName && name != LockName)
            return false;
    return true;
}

// Unlinks the marker and the lock, then the folder.
void RemoveOwnFiles(const std::string& folder)
{
    ::unlink(Join(folder, MarkerName).c_str());
    ::unlink(Join(folder, LockName).c_str());
    ::rmdir(folder.c_str());
}

std::string RecordPath(const std::string& folder, const std::string& path)
{
    // One record per path: the name carries a hash of the path.
    char tag[40];
    std::snprintf(tag, sizeof tag, "%s%016zx", RecordPrefix, std::hash<std::string> {}(path));
    return folder + "/" + tag;
}

// The whole of a small regular file of this user, read without following a link.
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
    std::string marker;
    return ::fstat(lock, &held) == 0 && ::lstat(Join(folder, LockName).c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino &&
           ::stat(folder.c_str(), &named) == 0 && (named.st_mode & 07777) == 0700 &&
           ReadOwnFile(Join(folder, MarkerName), marker) && marker == MarkerText;
}

// A record's text: "<device> <inode>\n<path>", or "- -\n<path>" before the file is made.
bool ParseRecord(const std::string& text, LeftFolder::Pending& pending)
{
    auto newline = text.find('\n');
    if (newline == std::string::npos || newline + 1 >= text.size() || text[newline + 1] != '/')
        return false;
    pending.path = text.substr(newline + 1);
    const std::string head = text.substr(0, newline);
    if (head == "- -")
        return true;
    unsigned long long device = 0, inode = 0;
    char extra = 0;
    if (std::sscanf(head.c_str(), "%llu %llu%c", &device, &inode, &extra) != 2)
        return false;
    pending.identity = {device, inode, true};
    return true;
}

std::string RandomTag()
{
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::random_device seed;
    std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
    std::string tag;
    for (std::uint64_t bits = random(); tag.size() < 10; bits /= 36)
        tag += digits[bits % 36];
    return tag;
}


// A file the record proves ours: the regular file of this user with one link it
// names; one recorded before it was made is ours only while still empty.
bool IsRecordedFile(const struct stat& st, const FileIdentity& identity)
{
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1)
        return false;
    if (!identity.known)
        return st.st_size == 0;
    return static_cast<std::uint64_t>(st.st_dev) == identity.device &&
           static_cast<std::uint64_t>(st.st_ino) == identity.inode;
}

// The lock of a folder left by a run that has ended, taken; -1 otherwise.
int ClaimFolder(const std::string& folder)
{
    int lock = ::open(Join(folder, LockName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (lock < 0)
        return -1;
    struct stat st {};
    std::string marker;
    if (::fstat(lock, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        ::flock(lock, LOCK_EX | LOCK_NB) != 0 || !ReadOwnFile(Join(folder, MarkerName), marker) ||
        marker != MarkerText) {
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
    int lock = ::open(Join(folder, LockName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (lock >= 0 && ::fstat(lock, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        ::flock(lock, LOCK_EX | LOCK_NB) == 0)
        return lock;
    if (lock >= 0)
        ::close(lock);
    return std::nullopt;
}

// What a claimed folder holds, and what the folders inside it hold.
void Collect(const std::string& folder, LeftFolder& left, int depth)
{
    for (const std::string& name : Entries(folder)) {
        if (depth == 0 && (name == MarkerName || name == LockName))
            continue;
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (depth == 0) {
                Collect(path, left, 1);
                left.folders.push_back(path);
            }
            continue;
        }
        LeftFolder::Pending pending;
        std::string text;
        if (depth == 0 && S_ISREG(st.st_mode) && name.rfind(RecordPrefix, 0) == 0 && !EndsWith(name, PartSuffix) &&
            ReadOwnFile(path, text) && ParseRecord(text, pending)) {
            pending.record = path;
            left.pending.push_back(std::move(pending));
        } else if (S_ISREG(st.st_mode)) {
            left.files.push_back(path);
        } else {
            left.others.push_back(path);
        }
    }
}

} // namespace

bool HasStagingFolderShape(const std::string& name)
{
    const std::size_t prefix = sizeof StagingPrefix - 1;
    return name.size() == prefix + 6 && name.compare(0, prefix, StagingPrefix) == 0 &&
           std::all_of(name.begin() + prefix, name.end(), IsNameCharacter);
}

bool HasPrivateFolderShape(const std::string& name)
{
    if (name.rfind("zarn-", 0) != 0)
        return false;
    std::size_t at = 5;
    const std::size_t digitsFrom = at;
    while (at < name.size() && name[at] >= '0' && name[at] <= '9')
        ++at;
    const std::size_t digits = at - digitsFrom;
    if (digits == 0 || digits > 10 || name[digitsFrom] == '0' || at >= name.size() || name[at] != '-')
        return false;
    const std::string tail = name.substr(at + 1);
    return tail.size() == 6 && std::all_of(tail.begin(), tail.end(), IsNameCharacter);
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

bool WritePendingRecord(const std::string& folder, const std::string& path, const FileIdentity& identity)
{
    if (folder.empty() || path.empty() || path[0] != '/') {
        errno = EINVAL;
        return false;
    }
    char head[64];
    if (identity.known)
        std::snprintf(head, sizeof head, "%llu %llu\n", static_cast<unsigned long long>(identity.device),
                      static_cast<unsigned long long>(identity.inode));
    else
        std::snprintf(head, sizeof head, "- -\n");
    // Written whole beside the record, then put in its place.
    const std::string record = RecordPath(folder, path);
    const std::string part = record + PartSuffix;
    int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool written = WriteAll(fd, head + path);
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

void RemovePendingRecord(const std::string& folder, const std::string& path)
{
    if (!folder.empty())
        ::unlink(RecordPath(folder, path).c_str());
}

FileIdentity IdentityOf(Handle handle)
{
    struct stat st {};
    if (handle <= 0 || ::fstat(handle - 1, &st) != 0)
        return {};
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), true};
}

LeftFolder::LeftFolder(LeftFolder&& other) noexcept
    : pending(std::move(other.pending)),
      files(std::move(other.files)),
      folders(std::move(other.folders)),
      others(std::move(other.others)),
      folder_(std::move(other.folder_)),
      lock_(other.lock_)
{
    other.lock_ = -1;
}

LeftFolder::~LeftFolder()
{
    if (lock_ >= 0)
        ::close(lock_);
}

std::string LeftFolder::Take(const Pending& pending) const
{
    struct stat found {};
    if (::lstat(pending.path.c_str(), &found) != 0 || !IsRecordedFile(found, pending.identity))
        return {};
    struct stat own {};
    std::string taken;
    if (::stat(folder_.c_str(), &own) == 0 && own.st_dev == found.st_dev) {
        taken = folder_ + "/taken-" + RandomTag();
    } else {
        auto slash = pending.path.rfind('/');
        taken = pending.path.substr(0, slash + 1) + ".zarn-taken-" + RandomTag();
    }
    if (!MoveWithoutReplacing(pending.path, taken))
        return {};
    // The name may have changed hands between the look and the move: what was
    // moved must still be the file looked at, else it goes back.
    struct stat moved {};
    if (::lstat(taken.c_str(), &moved) == 0 && moved.st_dev == found.st_dev && moved.st_ino == found.st_ino &&
        IsRecordedFile(moved, pending.identity))
        return taken;
    MoveWithoutReplacing(taken, pending.path);
    return {};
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

std::vector<LeftFolder> ClaimLeftFolders()
{
    std::vector<std::string> bases;
    for (const char* name : {"TMPDIR", "XDG_RUNTIME_DIR"})
        if (const char* value = Env(name))
            bases.push_back(value);
    bases.push_back("/dev/shm");
    bases.push_back("/tmp");

    std::vector<LeftFolder> claimed;
    std::vector<std::pair<dev_t, ino_t>> seen;
    for (const std::string& base : bases) {
        for (const std::string& name : Entries(base)) {
            const bool shaped = HasPrivateFolderShape(name);
            if (!shaped && !HasStagingFolderShape(name))
                continue;
            const std::string folder = base + "/" + name;
            struct stat st {};
            if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
                (st.st_mode & 07777) != 0700)
                continue;
            if (std::find(seen.begin(), seen.end(), std::make_pair(st.st_dev, st.st_ino)) != seen.end())
                continue;
            seen.emplace_back(st.st_dev, st.st_ino);
            if (const int lock = shaped ? ClaimFolder(folder) : -1; lock >= 0) {
                LeftFolder left(folder, lock);
                Collect(folder, left, 0);
                claimed.push_back(std::move(left));
            } else if (const std::optional<int> husk = ClaimHusk(folder, !shaped)) {
                claimed.emplace_back(folder, *husk);
            }
        }
    }
    return claimed;
}

} // namespace zarn::platform
