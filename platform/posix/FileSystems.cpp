/*
 * Has OverwriteCannotErase judge the type number statfs gives for the path's file system;
 * "unknown" when statfs fails.
 */
#include "platform/FileSystems.h"

#include <sys/vfs.h>

namespace zarn::platform {

std::string OverwriteCannotEraseAt(const std::string& path)
{
    struct statfs fs {};
    if (::statfs(path.c_str(), &fs) != 0)
        return "unknown";
    return OverwriteCannotErase(static_cast<long>(fs.f_type));
}

} // namespace zarn::platform
