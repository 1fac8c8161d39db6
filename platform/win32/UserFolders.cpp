/*
 * Gives %APPDATA%, with forward slashes, as the folder for both settings and data, or an empty
 * string when it is unset or empty.
 */
#include "platform/UserFolders.h"

#include <cstdlib>

#include "Wide.h"

namespace zarn::platform {
namespace {

std::string AppData()
{
    const wchar_t* set = ::_wgetenv(L"APPDATA");
    if (set == nullptr || *set == L'\0')
        return {};
    return win32::Slashed(win32::Narrow(set));
}

} // namespace

std::string UserConfigFolder() { return AppData(); }
std::string UserDataFolder() { return AppData(); }

} // namespace zarn::platform
