#include "platform/PrivateFolders.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <map>
#include <utility>
#include <vector>

#include "Wide.h"
#include "platform/FileStatus.h"
#include "platform/PrivateFolderParts.h"

#include <sddl.h>

namespace zarn::platform {

using win32::Wide;

namespace folders {

std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW found {};
    const HANDLE find = ::FindFirstFileW(Wide(folder + "/*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (std::string name = win32::Narrow(found.cFileName); name != "." && name != "..")
            names.push_back(name);
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
    return names;
}

// Of this user: whatever the access lists let it open.
bool ReadOwnFile(const std::string& path, std::string& bytes)
{
    const FileStatus status = EntryStatusOf(path);
    if (!status.IsRegular() || status.size > static_cast<std::int64_t>(RecordLimit))
        return false;
    const HANDLE h = ::CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bytes.assign(static_cast<std::size_t>(status.size), '\0');
    DWORD got = 0;
    const bool done = ::ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) &&
                      got == bytes.size();
    ::CloseHandle(h);
    return done;
}

bool IsAbsolute(const std::string& path)
{
    return (path.size() > 2 && path[1] == ':' && (path[2] == '/' || path[2] == '\\')) ||
           path.rfind("//", 0) == 0 || path.rfind("\\\\", 0) == 0;
}

std::size_t LastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

} // namespace folders

using namespace folders;

namespace {

// The lock files of the folders made here, open and locked for the run's life.
std::map<std::string, HANDLE>& HeldLocks()
{
    static std::map<std::string, HANDLE> held;
    return held;
}

bool WriteWhole(const std::string& path, const std::string& bytes, DWORD disposition)
{
    const HANDLE h = ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                                   nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return win32::NoteLastError();
    DWORD written = 0;
    const bool done = ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                      written == bytes.size();
    if (!done)
        win32::NoteLastError();
    return ::CloseHandle(h) && done;
}

HANDLE LockedFile(const std::string& path, DWORD disposition)
{
    const HANDLE h = ::CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return h;
    OVERLAPPED at {};
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        ::CloseHandle(h);
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

// The access list that only the running user appears in (mode 0700), with
// nothing inherited from the folder above; empty when it cannot be made.
std::wstring OwnerOnlyAccess()
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    std::wstring access;
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user(size);
    wchar_t* sid = nullptr;
    if (size > 0 && ::GetTokenInformation(token, TokenUser, user.data(), size, &size) &&
        ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid)) {
        access = std::wstring(L"D:P(A;OICI;FA;;;") + sid + L")";
        ::LocalFree(sid);
    }
    ::CloseHandle(token);
    return access;
}

} // namespace

bool folders::WriteRecord(const std::string& record, const std::string& text)
{
    const std::string part = record + PartSuffix;
    if (WriteWhole(part, text, CREATE_ALWAYS) &&
        ::MoveFileExW(Wide(part).c_str(), Wide(record).c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    RemoveEntry(part);
    errno = EIO;
    return false;
}

// Folders are made in one step here (CreateDirectoryW, then the lock and
// the marker), so no staging folder is ever left.
bool HasStagingFolderShape(const std::string&) { return false; }

// Made with an access list for the user alone; where none can be made, the
// folder inherits that of %TEMP%, which is the user's own.
std::string MakePrivateFolder(const std::string& base)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const std::wstring access = OwnerOnlyAccess();
    if (!access.empty())
        ::ConvertStringSecurityDescriptorToSecurityDescriptorW(access.c_str(), SDDL_REVISION_1, &descriptor, nullptr);
    SECURITY_ATTRIBUTES attributes {sizeof attributes, descriptor, FALSE};
    std::string folder;
    for (int attempt = 0; attempt < 100 && folder.empty(); ++attempt) {
        const std::string candidate = base + "/zarn-" + std::to_string(::GetCurrentProcessId()) + "-" + RandomTag(6);
        if (::CreateDirectoryW(Wide(candidate).c_str(), descriptor ? &attributes : nullptr))
            folder = candidate;
        else if (::GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    const DWORD failure = ::GetLastError();
    if (descriptor)
        ::LocalFree(descriptor);
    if (folder.empty()) {
        errno = win32::ReasonOf(failure);
        SetFailureReason(errno);
        return {};
    }
    // The lock held for the run's whole life proves the folder in use; the
    // marker comes last, so a folder with a marker always has its lock.
    const HANDLE lock = LockedFile(Join(folder, LockName), CREATE_NEW);
    if (lock == INVALID_HANDLE_VALUE || !WriteWhole(Join(folder, MarkerName), MarkerText, CREATE_NEW)) {
        RemoveOwnFiles(folder);
        if (lock != INVALID_HANDLE_VALUE)
            ::CloseHandle(lock);
        errno = EACCES;
        return {};
    }
    HeldLocks()[folder] = lock;
    return folder;
}

void RemovePrivateFolder(const std::string& folder)
{
    auto held = HeldLocks().find(folder);
    if (held == HeldLocks().end() || !OnlyOwnFilesLeft(folder))
        return;
    ::CloseHandle(held->second);
    RemoveOwnFiles(folder);
    HeldLocks().erase(held);
}

void LeftFolder::RemoveWhenEmpty()
{
    if (OnlyOwnFilesLeft(folder_)) {
        if (lock_ >= 0)
            ::_close(std::exchange(lock_, -1));
        RemoveOwnFiles(folder_);
    }
}

std::optional<LeftFolder> folders::Claim(const std::string& folder, bool)
{
    if (HeldLocks().count(folder) != 0 || !HasMarker(folder))
        return std::nullopt;
    // A lock that can be taken at once belongs to a run that has ended.
    const HANDLE lock = LockedFile(Join(folder, LockName), OPEN_EXISTING);
    if (lock == INVALID_HANDLE_VALUE)
        return std::nullopt;
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(lock), _O_RDONLY);
    if (fd < 0) {
        ::CloseHandle(lock);
        return std::nullopt;
    }
    LeftFolder left(folder, fd);
    Collect(folder, left, 0);
    return left;
}

} // namespace zarn::platform
