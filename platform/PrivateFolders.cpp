// What the private folders are on every system: their names, the records of
// new files, and what a left folder holds and gives back.

#include "platform/PrivateFolders.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <utility>

#include "platform/Descriptor.h"
#include "platform/FileStatus.h"
#include "platform/PrivateFolderParts.h"
#include "platform/TempPlaces.h"

namespace zarn::platform {
namespace folders {

std::string Join(const std::string& folder, const char* name) { return folder + "/" + name; }

std::string RandomTag(std::size_t length)
{
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::random_device seed;
    // Two draws make the 64-bit seed: the first is shifted into the upper half, the second fills
    // the lower.
    std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
    std::string tag;
    // Takes base-36 digits, lowest first, from a single 64-bit draw: 71 gives 'z' (35), then '1',
    // then only '0'. One draw fills 12 full digits, so a tag should not be much longer; Take asks
    // for 10.
    for (std::uint64_t bits = random(); tag.size() < length; bits /= 36)
        tag += digits[bits % 36];
    return tag;
}

bool IsNameCharacter(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool HasMarker(const std::string& folder)
{
    std::string marker;
    return ReadOwnFile(Join(folder, MarkerName), marker) && marker == MarkerText;
}

bool OnlyOwnFilesLeft(const std::string& folder)
{
    // An empty listing also passes, so neither the marker nor the lock has to be present.
    for (const std::string& name : Entries(folder))
        if (name != MarkerName && name != LockName)
            return false;
    return true;
}

void RemoveOwnFiles(const std::string& folder)
{
    // The folder goes last, because a directory that still has entries cannot be removed. A run
    // ended between these steps can leave a shaped folder without its marker.
    RemoveEntry(Join(folder, MarkerName));
    RemoveEntry(Join(folder, LockName));
    RemoveFolder(folder);
}

namespace {

bool EndsWith(const std::string& text, const std::string& tail)
{
    // The size test comes first, as the subtraction would wrap around for a text shorter than the
    // tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// One record per path: the name carries a hash of the path.
std::string RecordPath(const std::string& folder, const std::string& path)
{
    char tag[40];
    // The same path gives the same name within a run, so the record written once the file is made
    // replaces the earlier one, and removal needs no search. The hash cannot be turned back into a
    // path, which is why the text carries the path too.
    std::snprintf(tag, sizeof tag, "%s%016zx", RecordPrefix, std::hash<std::string> {}(path));
    return folder + "/" + tag;
}

// A record's text: "<device> <inode>\n<path>", or "- -\n<path>" before the file is made.
bool ParseRecord(const std::string& text, LeftFolder::Pending& pending)
{
    const auto newline = text.find('\n');
    // A missing newline must be ruled out first, since npos + 1 wraps to 0 and the whole text
    // would pass for the path. Only the first newline divides, so a path may contain others.
    if (newline == std::string::npos || !IsAbsolute(text.substr(newline + 1)))
        return false;
    pending.path = text.substr(newline + 1);
    const std::string head = text.substr(0, newline);
    // The identity keeps its default, not known, which makes IsRecordedFile go by emptiness
    // instead.
    if (head == "- -")
        return true;
    unsigned long long device = 0, inode = 0;
    char extra = 0;
    // The extra character catches trailing text: "12 34" converts two fields and is accepted, "12
    // 34x" converts three and "12" only one, and both are refused.
    if (std::sscanf(head.c_str(), "%llu %llu%c", &device, &inode, &extra) != 2)
        return false;
    pending.identity = {device, inode, true};
    return true;
}

// A file the record proves ours: the regular file of this user with one link it
// names; one recorded before it was made is ours only while still empty.
bool IsRecordedFile(const FileStatus& status, const FileIdentity& identity)
{
    if (!status.IsRegular() || !status.ours || status.links != 1)
        return false;
    if (!identity.known)
        return status.size == 0;
    return status.device == identity.device && status.inode == identity.inode;
}

} // namespace

// Sorts the entries into the lists of `left`, going one level down: at depth 0 a directory is
// entered and listed, at depth 1 it is neither. The marker, the lock and the records have their
// meaning only at depth 0; deeper, files of those names are ordinary ones.
void Collect(const std::string& folder, LeftFolder& left, int depth)
{
    for (const std::string& name : Entries(folder)) {
        if (depth == 0 && (name == MarkerName || name == LockName))
            continue;
        const std::string path = folder + "/" + name;
        const FileStatus status = EntryStatusOf(path);
        if (!status.Exists())
            continue;
        if (status.IsDirectory()) {
            if (depth == 0) {
                Collect(path, left, 1);
                left.folders.push_back(path);
            }
            continue;
        }
        LeftFolder::Pending pending;
        std::string text;
        // A record still being written (".part"), or one that cannot be read or parsed, falls
        // through to the plain files, so it is still listed.
        if (depth == 0 && status.IsRegular() && name.rfind(RecordPrefix, 0) == 0 && !EndsWith(name, PartSuffix) &&
            ReadOwnFile(path, text) && ParseRecord(text, pending)) {
            pending.record = path;
            left.pending.push_back(std::move(pending));
        } else if (status.IsRegular()) {
            left.files.push_back(path);
        } else {
            left.others.push_back(path);
        }
    }
}

} // namespace folders

using namespace folders;

// For "zarn-1234-aB3xYz" the digits run from 5 to 9, the dash stands at 9 and the tail is the six
// characters after it. A leading zero is refused, so process id 0 never matches.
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
    return tail.size() == 6 && std::all_of(tail.begin(), tail.end(), IsNameCharacter);
}

bool WritePendingRecord(const std::string& folder, const std::string& path, const FileIdentity& identity)
{
    if (folder.empty() || !IsAbsolute(path)) {
        errno = EINVAL;
        return false;
    }
    // Two 64-bit numbers take at most 20 digits each, so with the space, newline and terminator 43
    // bytes suffice.
    char head[64];
    if (identity.known)
        std::snprintf(head, sizeof head, "%llu %llu\n", static_cast<unsigned long long>(identity.device),
                      static_cast<unsigned long long>(identity.inode));
    else
        std::snprintf(head, sizeof head, "- -\n");
    return WriteRecord(RecordPath(folder, path), head + path);
}

void RemovePendingRecord(const std::string& folder, const std::string& path)
{
    // With an empty folder the record's path would start at the root directory.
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
    // The moved-from object must give up the descriptor, or its destructor would close it and end
    // the claim the new object holds.
    other.lock_ = -1;
}

LeftFolder::~LeftFolder()
{
    // Descriptor 0 is valid; a negative value means there is no lock to give back.
    if (lock_ >= 0)
        CloseDescriptor(lock_);
}

std::string LeftFolder::Take(const Pending& pending) const
{
    const FileStatus found = EntryStatusOf(pending.path);
    if (!IsRecordedFile(found, pending.identity))
        return {};
    const FileStatus own = StatusOf(folder_);
    std::string taken;
    // A rename cannot cross devices, so the file enters this folder only when both are on the same
    // one. Otherwise "/data/out.bin" is cut after its last separator and becomes
    // "/data/.zarn-taken-" plus ten random characters.
    if (own.Exists() && own.device == found.device)
        taken = folder_ + "/taken-" + RandomTag(10);
    else
        taken = pending.path.substr(0, LastSeparator(pending.path) + 1) + ".zarn-taken-" + RandomTag(10);
    if (!MoveWithoutReplacing(pending.path, taken))
        return {};
    // The name may have changed hands between the look and the move: what was
    // moved must still be the file looked at, else it goes back.
    const FileStatus moved = EntryStatusOf(taken);
    // The second test repeats the record's conditions, because the same file may have changed
    // since the look: one recorded before it was made may have gained bytes, or a link may have
    // been added.
    if (moved.SameFile(found) && IsRecordedFile(moved, pending.identity))
        return taken;
    // Again without replacing, so a file newly made under the old name is not overwritten.
    MoveWithoutReplacing(taken, pending.path);
    return {};
}

std::vector<LeftFolder> ClaimLeftFolders()
{
    // Every folder a run may have made its private folder in.
    std::vector<std::string> bases = places::MemoryBases();
    if (const std::string chosen = places::ChosenBase(); !chosen.empty())
        bases.insert(bases.begin(), chosen);
    bases.push_back(places::DiskBase());

    std::vector<LeftFolder> claimed;
    // Device and inode of the folders already tried: two bases can reach one directory by
    // different paths, which comparing names would miss.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;
    for (const std::string& base : bases) {
        for (const std::string& name : Entries(base)) {
            const bool shaped = HasPrivateFolderShape(name);
            if (!shaped && !HasStagingFolderShape(name))
                continue;
            const std::string folder = base + "/" + name;
            const FileStatus status = EntryStatusOf(folder);
            const auto identity = std::make_pair(status.device, status.inode);
            if (!status.IsDirectory() || !status.ours || status.mode != 0700 ||
                std::find(seen.begin(), seen.end(), identity) != seen.end())
                continue;
            // Noted before the claim, so a folder that Claim refuses is not tried again through
            // another base.
            seen.push_back(identity);
            if (std::optional<LeftFolder> left = Claim(folder, shaped))
                claimed.push_back(std::move(*left));
        }
    }
    return claimed;
}

} // namespace zarn::platform
