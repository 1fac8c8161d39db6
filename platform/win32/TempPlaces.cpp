/*
 * Answers for Windows where temporaries may go: the folder set in TMPDIR, or the system's
 * temporary folder, with helpers that test a folder, complete a path and create a file. It keeps
 * no state, so a changed TMPDIR shows at the next call.
 */
#include "platform/TempPlaces.h"

#include <cstdlib>

#include "Wide.h"
#include "platform/FileStatus.h"

namespace zarn::platform::places {

using win32::Slashed;

std::string ChosenBase()
{
    const wchar_t* tmpdir = ::_wgetenv(L"TMPDIR");
    // An empty TMPDIR counts as unset; both give an empty string.
    return tmpdir && *tmpdir ? Slashed(win32::Narrow(tmpdir)) : std::string();
}

std::string DiskBase()
{
    wchar_t path[MAX_PATH + 2] = {};
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, path);
    return n > 0 ? Slashed(win32::Narrow(path, static_cast<int>(n))) : std::string(".");
}

// Windows has no folder in memory: every temporary goes under %TEMP%.
std::vector<std::string> MemoryBases() { return {}; }

bool IsUsableFolder(const std::string& path) { return StatusOf(path).IsDirectory(); }

std::int64_t FreeBytes(const std::string&) { return 0; }

std::string Absolute(const std::string& path)
{
    const std::wstring wide = win32::Wide(path);
    const DWORD n = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (n == 0)
        return path;
    std::wstring full(n, L'\0');
    const DWORD got = ::GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
    full.resize(got);
    return Slashed(win32::Narrow(full));
}

bool MakeNewFile(const std::string& path)
{
    // CREATE_NEW fails when the name exists, so true means this call made the file.
    const HANDLE h = ::CreateFileW(win32::Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle(h);
    return true;
}

} // namespace zarn::platform::places
