/*
 * Names the folders that may hold temporary files on POSIX, tests whether one is usable and has
 * room, and creates new files by path.
 */
#include "platform/TempPlaces.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace zarn::platform::places {
namespace {

const char* Env(const char* name)
{
    const char* value = std::getenv(name);
    // A variable set to nothing counts as unset.
    return value && *value ? value : nullptr;
}

} // namespace

std::string ChosenBase()
{
    const char* tmpdir = Env("TMPDIR");
    return tmpdir ? tmpdir : "";
}

std::string DiskBase() { return "/tmp"; }

std::vector<std::string> MemoryBases()
{
    std::vector<std::string> bases;
    if (const char* runtime = Env("XDG_RUNTIME_DIR"))
        bases.push_back(runtime);
    bases.push_back("/dev/shm");
    return bases;
}

bool IsUsableFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(path.c_str(), W_OK | X_OK) == 0;
}

std::int64_t FreeBytes(const std::string& folder)
{
    struct statvfs vfs {};
    if (::statvfs(folder.c_str(), &vfs) != 0)
        return 0;
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize: 1000 blocks of
    // 4096 bytes give 4096000.
    return static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize);
}

std::string Absolute(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return path;
    // getcwd allocates the buffer itself here, hence the free below; if it fails, the path comes
    // back still relative.
    char* cwd = ::getcwd(nullptr, 0);
    std::string absolute = cwd ? std::string(cwd) + "/" + path : path;
    std::free(cwd);
    return absolute;
}

bool MakeNewFile(const std::string& path)
{
    // O_EXCL makes the open fail if the name exists, even as a dangling link, so success means
    // this call created the file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace zarn::platform::places
