/*
 * Tells why overwriting a file at a path may leave its old data on storage: a word names the
 * reason, and an empty string means none was found.
 */
#include "platform/FileSystems.h"

#include <cwctype>

#include "Wide.h"

namespace zarn::platform {

std::string OverwriteCannotEraseAt(const std::string& path)
{
    wchar_t volume[MAX_PATH + 1] = {};
    if (!::GetVolumePathNameW(win32::Wide(path).c_str(), volume, MAX_PATH))
        return "unknown";
    if (::GetDriveTypeW(volume) == DRIVE_REMOTE)
        return "network";
    wchar_t name[MAX_PATH + 1] = {};
    if (!::GetVolumeInformationW(volume, nullptr, 0, nullptr, nullptr, nullptr, name, MAX_PATH))
        return "unknown";
    // ReFS writes changed blocks elsewhere, as other copy-on-write file systems do.
    std::wstring kind = name;
    // Lower case lets the reported name "ReFS" match the comparison below.
    for (wchar_t& c : kind)
        c = static_cast<wchar_t>(std::towlower(c));
    return kind == L"refs" ? "refs" : "";
}

} // namespace zarn::platform
