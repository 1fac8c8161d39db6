#include "platform/TempNames.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <algorithm>
#include <functional>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace zarn::platform {
namespace {

struct Place {
    std::string base;
    std::string directory;  // made on first use
};

Place memory;
Place disk;
Place* current = nullptr;
bool exitHandlerSet = false;

const char* Env(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

bool IsUsableFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(path.c_str(), W_OK | X_OK) == 0;
}

std::int64_t FreeBytes(const std::string& path)
{
    struct statvfs vfs {};
    if (::statvfs(path.c_str(), &vfs) != 0)
        return 0;
    return static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize);
}

std::string MemoryBase()
{
    if (const char* runtime = Env("XDG_RUNTIME_DIR"); runtime && IsUsableFolder(runtime))
        return runtime;
    if (IsUsableFolder("/dev/shm"))
        return "/dev/shm";
    return {};
}

void Choose(std::int64_t bytes)
{
    if (const char* tmpdir = Env("TMPDIR")) {
        disk.base = tmpdir;
        current = &disk;
        return;
    }
    disk.base = "/tmp";
    if (memory.directory.empty())
        memory.base = MemoryBase();
    const bool fits = !memory.base.empty() && bytes <= FreeBytes(memory.base) / 4;
    current = fits ? &memory : &disk;
}

Place& Current()
{
    if (!current)
        Choose(0);
    return *current;
}

std::string PendingRecord(const std::string& directory, const std::string& path)
{
    // One record per path: the name carries a hash of the path.
    char tag[32];
    std::snprintf(tag, sizeof tag, "/pending-%016zx", std::hash<std::string> {}(path));
    return directory + tag;
}

std::string FormName(const std::string& directory, std::string_view prefix, unsigned number)
{
    char tail[16];
    std::snprintf(tail, sizeof tail, "%04X.TMP", number);
    return directory + "/~" + std::string(prefix) + tail;
}

// The process id in a private directory's name "zarn-<pid>-XXXXXX", or 0.
long OwnerPid(const std::string& name)
{
    if (name.rfind("zarn-", 0) != 0)
        return 0;
    char* end = nullptr;
    long pid = std::strtol(name.c_str() + 5, &end, 10);
    return pid > 0 && end && *end == '-' ? pid : 0;
}

// The files of a private directory and of the folders inside it (a staged copy's).
void CollectLeftover(const std::string& directory, Leftover& leftover, int depth)
{
    DIR* inner = ::opendir(directory.c_str());
    if (!inner)
        return;
    while (const dirent* file = ::readdir(inner)) {
        const std::string name = file->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = directory + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (depth == 0) {
                CollectLeftover(path, leftover, 1);
                leftover.folders.push_back(path);
            }
        } else if (S_ISLNK(st.st_mode) && name.rfind("pending-", 0) == 0) {
            leftover.records.push_back(path);
            char target[4096];
            ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
            struct stat ts {};
            if (n > 0 && (target[n] = 0, ::lstat(target, &ts) == 0) && S_ISREG(ts.st_mode) &&
                ts.st_uid == ::geteuid() && ts.st_nlink == 1)
                leftover.pending.push_back(target);
        } else {
            leftover.files.push_back(path);
        }
    }
    ::closedir(inner);
}

} // namespace

void PlaceTemporaries(std::int64_t bytes) { Choose(bytes); }

std::string TempBase() { return Current().base; }

const std::string& TempDirectory()
{
    Place& place = Current();
    if (place.directory.empty() && !place.base.empty()) {
        std::string pattern = place.base + "/zarn-" + std::to_string(::getpid()) + "-XXXXXX";
        if (::mkdtemp(pattern.data())) {
            place.directory = pattern;
            if (!exitHandlerSet) {
                exitHandlerSet = true;
                std::atexit(RemoveTempDirectories);
            }
        }
    }
    return place.directory;
}

std::vector<std::string> TempDirectories()
{
    std::vector<std::string> made;
    for (Place* place : {&memory, &disk})
        if (!place->directory.empty())
            made.push_back(place->directory);
    return made;
}

void ForgetTempPlaces()
{
    memory = {};
    disk = {};
    current = nullptr;
}

bool IsTemporary(const std::string& path)
{
    for (Place* place : {&memory, &disk})
        if (!place->directory.empty() && path.rfind(place->directory + "/", 0) == 0)
            return true;
    return false;
}

void RemoveTempDirectories()
{
    for (Place* place : {&memory, &disk})
        if (!place->directory.empty())
            ::rmdir(place->directory.c_str());
}

std::string TempFileName(std::string_view prefix, std::uint16_t number)
{
    const std::string& directory = TempDirectory();
    if (directory.empty())
        return FormName(TempBase(), prefix, number);
    if (number != 0)
        return FormName(directory, prefix, number);
    for (unsigned n = 1; n <= 0xFFFF; ++n) {
        std::string name = FormName(directory, prefix, n);
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
    }
    return {};
}

bool RecordPendingFile(const std::string& path)
{
    const std::string& directory = TempDirectory();
    return !directory.empty() && !path.empty() && path[0] == '/' &&
           ::symlink(path.c_str(), PendingRecord(directory, path).c_str()) == 0;
}

void ForgetPendingFile(const std::string& path)
{
    for (Place* place : {&memory, &disk})
        if (!place->directory.empty())
            ::unlink(PendingRecord(place->directory, path).c_str());
}

std::vector<Leftover> FindLeftovers()
{
    std::vector<std::string> bases;
    for (const char* name : {"TMPDIR", "XDG_RUNTIME_DIR"})
        if (const char* value = Env(name))
            bases.push_back(value);
    bases.push_back("/dev/shm");
    bases.push_back("/tmp");

    std::vector<Leftover> found;
    std::vector<std::string> seen;
    for (const std::string& base : bases) {
        DIR* folder = ::opendir(base.c_str());
        if (!folder)
            continue;
        while (const dirent* entry = ::readdir(folder)) {
            const long pid = OwnerPid(entry->d_name);
            if (pid == 0 || pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
                continue;
            const std::string directory = base + "/" + entry->d_name;
            struct stat st {};
            if (::lstat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
                (st.st_mode & 077) != 0)
                continue;
            const std::string key = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
            if (std::find(seen.begin(), seen.end(), key) != seen.end())
                continue;
            seen.push_back(key);
            Leftover leftover {directory, {}, {}, {}, {}};
            CollectLeftover(directory, leftover, 0);
            found.push_back(std::move(leftover));
        }
        ::closedir(folder);
    }
    return found;
}

} // namespace zarn::platform
