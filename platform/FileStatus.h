#pragma once
// What the system says of a name or an open file: its kind, length, links,
// identity, permission bits, owner and times.

#include <cstdint>
#include <string>

#include "platform/Files.h"

namespace zarn::platform {

enum class EntryKind { None, Regular, Directory, CharacterDevice, BlockDevice, Fifo, Socket, Link, Other };

struct FileStatus {
    EntryKind kind = EntryKind::None;  // None: the name or handle could not be examined
    std::int64_t size = 0;
    std::int64_t links = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    unsigned mode = 0;  // permission bits, set-id and sticky bits included
    bool ours = false;  // owned by the user the process runs as (on Windows: any it can examine)
    std::int64_t modifiedSeconds = 0;
    long modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    long changedNanoseconds = 0;
    int reason = 0;  // why it could not be examined (an errno value)

    bool Exists() const { return kind != EntryKind::None; }
    bool IsRegular() const { return kind == EntryKind::Regular; }
    bool IsDirectory() const { return kind == EntryKind::Directory; }
    bool IsDevice() const { return kind == EntryKind::CharacterDevice || kind == EntryKind::BlockDevice; }
    // True when both name the same file (device and inode).
    bool SameFile(const FileStatus& other) const
    {
        return Exists() && other.Exists() && device == other.device && inode == other.inode;
    }
};

// The file `path` names, through a symbolic link. No call here changes
// FailureReason().
FileStatus StatusOf(const std::string& path);
// The entry itself: a symbolic link is a Link.
FileStatus EntryStatusOf(const std::string& path);
// An open file of the file layer.
FileStatus StatusOf(Handle handle);
// An open descriptor (Descriptor.h).
FileStatus DescriptorStatusOf(int fd);

// Permission bits for group and others to read.
inline constexpr unsigned OthersMayRead = 0044;

// Makes the folder `path` (mode 0700) unless it exists; false with
// FailureReason() set otherwise.
bool MakeFolder(const std::string& path);
// Removes an entry that is not a folder, or an empty folder; no reason noted.
bool RemoveEntry(const std::string& path);
bool RemoveFolder(const std::string& path);

} // namespace zarn::platform
