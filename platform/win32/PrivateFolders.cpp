#include "platform/PrivateFolders.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <io.h>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "Wide.h"
#include "platform/FileStatus.h"

#include <sddl.h>

namespace zarn::platform {
namespace {

using win32::Wide;

constexpr char MarkerText[] = "ZARN private folder\n";
constexpr char RecordPrefix[] = "pending-";
constexpr char PartSuffix[] = ".part";
constexpr std::size_t RecordLimit = 65536;

// The lock files of the folders made here, open and locked for the run's life.
std::map<std::string, HANDLE>& HeldLocks()
{
    static std::map<std::string, HANDLE> held;
    return held;
}

std::string Join(const std::string& folder, const char* name) { return folder + "/" + name; }

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string RandomTag(std::size_t length)
{
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::random_device seed;
    std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
    std::string tag;
    for (std::uint64_t bits = random(); tag.size() < length; bits /= 36)
        tag += digits[bits % 36];
    return tag;
}

// The names in `folder` other than "." and "..".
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

bool OnlyOwnFilesLeft(const std::string& folder)
{
    for (const std::string& name : Entries(folder))
        if (name != MarkerName && name != LockName)
            return false;
    return true;
}

void RemoveOwnFiles(const std::string& folder)
{
    RemoveEntry(Join(folder, MarkerName));
    RemoveEntry(Join(folder, LockName));
    RemoveFolder(folder);
}

std::string RecordPath(const std::string& folder, const std::string& path)
{
    char tag[40];
    std::snprintf(tag, sizeof tag, "%s%016zx", RecordPrefix, std::hash<std::string> {}(path));
    return folder + "/" + tag;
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

bool ReadSmallFile(const std::string& path, std::string& bytes)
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

// A record's text: "<device> <inode>\n<path>", or "- -\n<path>" before the file is made.
bool ParseRecord(const std::string& text, LeftFolder::Pending& pending)
{
    const auto newline = text.find('\n');
    if (newline == std::string::npos || !IsAbsolute(text.substr(newline + 1)))
        return false;
    pending.path = text.substr(newline + 1);
    const std::string head = text.substr(0, newline);
    if (head == "- -")
        return true;
    unsigned long long device = 0, inode = 0;
    char extra = 0;
    if (std::sscanf(head.c_str(), "%llu %llu%c", &device, &inode, &extra) != 2)
        return false;
    pending.identity = {device, inode, true};
    return true;
}

bool IsRecordedFile(const FileStatus& status, const FileIdentity& identity)
{
    if (!status.IsRegular() || status.links != 1)
        return false;
    if (!identity.known)
        return status.size == 0;
    return status.device == identity.device && status.inode == identity.inode;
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

void Collect(const std::string& folder, LeftFolder& left, int depth)
{
    for (const std::string& name : Entries(folder)) {
        if (depth == 0 && (name == MarkerName || name == LockName))
            continue;
        const std::string path = folder + "/" + name;
        const FileStatus status = EntryStatusOf(path);
        if (status.IsDirectory()) {
            if (depth == 0) {
                Collect(path, left, 1);
                left.folders.push_back(path);
            }
            continue;
        }
        LeftFolder::Pending pending;
        std::string text;
        if (depth == 0 && status.IsRegular() && name.rfind(RecordPrefix, 0) == 0 && !EndsWith(name, PartSuffix) &&
            ReadSmallFile(path, text) && ParseRecord(text, pending)) {
            pending.record = path;
            left.pending.push_back(std::move(pending));
        } else if (status.IsRegular()) {
            left.files.push_back(path);
        } else {
            left.others.push_back(path);
        }
    }
}

} // namespace

bool HasPrivateFolderShape(const std::string& name)
{
    if (name.rfind("zarn-", 0) != 0)
        return false;
    std::size_t at = 5;
    const std::size_t digitsFrom = at;
    while (at < name.size() && name[at] >= '0' && name[at] <= '9')
        ++at;
    const std::size_t digits = at - digitsFrom;
    if (digits == 0 || digits > 10 || name[digitsFrom] == '0' || at >= name.size() || name[at] != '-')
        return false;
    const std::string tail = name.substr(at + 1);
    return tail.size() == 6 && std::all_of(tail.begin(), tail.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
           });
}

// Folders are made in one step here (CreateDirectoryW, then the lock and
// the marker), so no staging folder is ever left.
bool HasStagingFolderShape(const std::string&) { return false; }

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

bool WritePendingRecord(const std::string& folder, const std::string& path, const FileIdentity& identity)
{
    if (folder.empty() || !IsAbsolute(path)) {
        errno = EINVAL;
        return false;
    }
    char head[64];
    if (identity.known)
        std::snprintf(head, sizeof head, "%llu %llu\n", static_cast<unsigned long long>(identity.device),
                      static_cast<unsigned long long>(identity.inode));
    else
        std::snprintf(head, sizeof head, "- -\n");
    const std::string record = RecordPath(folder, path);
    const std::string part = record + PartSuffix;
    if (WriteWhole(part, head + path, CREATE_ALWAYS) &&
        ::MoveFileExW(Wide(part).c_str(), Wide(record).c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    RemoveEntry(part);
    errno = EIO;
    return false;
}

void RemovePendingRecord(const std::string& folder, const std::string& path)
{
    if (!folder.empty())
        RemoveEntry(RecordPath(folder, path));
}

FileIdentity IdentityOf(Handle handle)
{
    const FileStatus status = StatusOf(handle);
    if (!status.Exists())
        return {};
    return {status.device, status.inode, true};
}

LeftFolder::LeftFolder(LeftFolder&& other) noexcept
    : pending(std::move(other.pending)),
      files(std::move(other.files)),
      folders(std::move(other.folders)),
      others(std::move(other.others)),
      folder_(std::move(other.folder_)),
      lock_(other.lock_)
{
    other.lock_ = -1;
}

LeftFolder::~LeftFolder()
{
    if (lock_ >= 0)
        ::_close(lock_);
}

std::string LeftFolder::Take(const Pending& pending) const
{
    const FileStatus found = EntryStatusOf(pending.path);
    if (!IsRecordedFile(found, pending.identity))
        return {};
    std::string taken;
    if (StatusOf(folder_).device == found.device) {
        taken = folder_ + "/taken-" + RandomTag(10);
    } else {
        const auto slash = pending.path.find_last_of("/\\");
        taken = pending.path.substr(0, slash + 1) + ".zarn-taken-" + RandomTag(10);
    }
    if (!MoveWithoutReplacing(pending.path, taken))
        return {};
    const FileStatus moved = EntryStatusOf(taken);
    if (moved.SameFile(found) && IsRecordedFile(moved, pending.identity))
        return taken;
    MoveWithoutReplacing(taken, pending.path);
    return {};
}

void LeftFolder::RemoveWhenEmpty()
{
    if (OnlyOwnFilesLeft(folder_)) {
        if (lock_ >= 0)
            ::_close(std::exchange(lock_, -1));
        RemoveOwnFiles(folder_);
    }
}

std::vector<LeftFolder> ClaimLeftFolders()
{
    std::vector<std::string> bases;
    if (const wchar_t* tmpdir = ::_wgetenv(L"TMPDIR"); tmpdir && *tmpdir)
        bases.push_back(win32::Narrow(tmpdir));
    wchar_t path[MAX_PATH + 2] = {};
    if (const DWORD n = ::GetTempPathW(MAX_PATH + 1, path); n > 0) {
        std::string temp = win32::Narrow(path, static_cast<int>(n));
        while (temp.size() > 3 && (temp.back() == '\\' || temp.back() == '/'))
            temp.pop_back();
        bases.push_back(temp);
    }
    std::vector<LeftFolder> claimed;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;
    for (const std::string& base : bases) {
        for (const std::string& name : Entries(base)) {
            if (!HasPrivateFolderShape(name))
                continue;
            const std::string folder = base + "/" + name;
            const FileStatus status = EntryStatusOf(folder);
            if (!status.IsDirectory() ||
                std::find(seen.begin(), seen.end(), std::make_pair(status.device, status.inode)) != seen.end())
                continue;
            seen.emplace_back(status.device, status.inode);
            std::string marker;
            if (HeldLocks().count(folder) != 0 || !ReadSmallFile(Join(folder, MarkerName), marker) ||
                marker != MarkerText)
                continue;
            // A lock that can be taken at once belongs to a run that has ended.
            const HANDLE lock = LockedFile(Join(folder, LockName), OPEN_EXISTING);
            if (lock == INVALID_HANDLE_VALUE)
                continue;
            const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(lock), _O_RDONLY);
            if (fd < 0) {
                ::CloseHandle(lock);
                continue;
            }
            LeftFolder left(folder, fd);
            Collect(folder, left, 0);
            claimed.push_back(std::move(left));
        }
    }
    return claimed;
}

} // namespace zarn::platform
