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
    std::string folder = win32::Narrow(set);
    for (char& c : folder)
        if (c == '\\')
            c = '/';
    return folder;
}

} // namespace

std::string UserConfigFolder() { return AppData(); }
std::string UserDataFolder() { return AppData(); }

} // namespace zarn::platform
