/*
 * Gives temporaries a private folder under the chosen base folder, and names inside it. The base
 * and the folder are settled on first use and kept in file-level variables, which the test for a
 * temporary, the pending records and the removal then read. Removal needs the folder's name, so
 * ForgetTempPlaces removes first and clears after; the next request then chooses both again.
 */
#include "platform/TempNames.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>

#include "Wide.h"
#include "platform/PrivateFolders.h"

namespace zarn::platform {
namespace {

// Windows has no folder in memory: every temporary goes under %TEMP%.
std::string base;
std::string directory;  // made on first use
// Stays set when the places are forgotten, so a second folder does not register the handler again.
bool exitHandlerSet = false;

std::string Slashed(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    // A drive's root keeps its slash: "C:/" has three characters and stays, while "C:/Temp/"
    // becomes "C:/Temp".
    while (path.size() > 3 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string Base()
{
    if (base.empty()) {
        if (const wchar_t* tmpdir = ::_wgetenv(L"TMPDIR"); tmpdir && *tmpdir) {
            base = Slashed(win32::Narrow(tmpdir));
        } else {
            wchar_t path[MAX_PATH + 2] = {};
            const DWORD n = ::GetTempPathW(MAX_PATH + 1, path);
            base = n > 0 ? Slashed(win32::Narrow(path, static_cast<int>(n))) : std::string(".");
        }
    }
    return base;
}

std::string Absolute(const std::string& path)
{
    const std::wstring wide = win32::Wide(path);
    const DWORD n = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (n == 0)
        return path;
    std::wstring full(n, L'\0');
    // The first call counts the terminating null and this one does not, so the resize drops it.
    const DWORD got = ::GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
    full.resize(got);
    return Slashed(win32::Narrow(full));
}

std::string FormName(const std::string& folder, std::string_view prefix, unsigned number)
{
    char tail[16];
    std::snprintf(tail, sizeof tail, "%04X.TMP", number);
    return folder + "/~" + std::string(prefix) + tail;
}

} // namespace

void PlaceTemporaries(std::int64_t) {}

std::string TempBase() { return Base(); }

const std::string& TempDirectory()
{
    if (directory.empty()) {
        directory = MakePrivateFolder(Base());
        if (!directory.empty() && !exitHandlerSet) {
            exitHandlerSet = true;
            // Registered after MakePrivateFolder has built its map of locks, so at exit the
            // handler runs before that map is destroyed.
            std::atexit(RemoveTempDirectories);
        }
    }
    return directory;
}

std::vector<std::string> TempDirectories()
{
    if (directory.empty())
        return {};
    return {directory};
}

void ForgetTempPlaces()
{
    RemoveTempDirectories();
    directory.clear();
    base.clear();
}

bool IsTemporary(const std::string& path)
{
    // The added slash keeps a sibling folder whose name merely begins the same from matching.
    return !directory.empty() && path.rfind(directory + "/", 0) == 0;
}

// Every temporary is on a disk.
bool IsTemporaryOnDisk(const std::string& path) { return IsTemporary(path); }

void RemoveTempDirectories()
{
    if (!directory.empty())
        RemovePrivateFolder(directory);
}

std::string TempFileName(std::string_view prefix, std::uint16_t number)
{
    const std::string& folder = TempDirectory();
    if (folder.empty())
        return FormName(TempBase(), prefix, number);
    if (number != 0)
        return FormName(folder, prefix, number);
    // With number 0 the first free name is taken: CREATE_NEW fails on an existing file, and the
    // empty file left behind holds the name. The counter is wider than 16 bits, so it can pass
    // 0xFFFF and end the loop.
    for (unsigned n = 1; n <= 0xFFFF; ++n) {
        std::string name = FormName(folder, prefix, n);
        const HANDLE h = ::CreateFileW(win32::Wide(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            ::CloseHandle(h);
            return name;
        }
    }
    return {};
}

bool RecordPendingFile(const std::string& path) { return WritePendingRecord(TempDirectory(), Absolute(path), {}); }

bool RecordPendingFile(const std::string& path, Handle made)
{
    const FileIdentity identity = IdentityOf(made);
    if (!identity.known)
        return false;
    return WritePendingRecord(TempDirectory(), Absolute(path), identity);
}

void ForgetPendingFile(const std::string& path)
{
    if (!directory.empty())
        RemovePendingRecord(directory, Absolute(path));
}

} // namespace zarn::platform
