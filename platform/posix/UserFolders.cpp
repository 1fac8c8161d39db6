#include "platform/UserFolders.h"

#include <cstdlib>

namespace zarn::platform {
namespace {

// `variable` when it names an absolute folder, else `fallback` under $HOME.
std::string Folder(const char* variable, const char* fallback)
{
    if (const char* set = std::getenv(variable); set != nullptr && set[0] == '/')
        return set;
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return std::string(home) + fallback;
    return {};
}

} // namespace

std::string UserConfigFolder() { return Folder("XDG_CONFIG_HOME", "/.config"); }
std::string UserDataFolder() { return Folder("XDG_DATA_HOME", "/.local/share"); }

} // namespace zarn::platform
