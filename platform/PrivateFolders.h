#pragma once
// A run's private folder, and the proof that a folder is one a run has left.
// The folder is named zarn-<pid>-XXXXXX (six characters from mkdtemp), mode
// 0700, and holds a marker and a lock file held with flock for the run's whole
// life. It is built under a staging name (.zarn-new-XXXXXX) and renamed into
// shape once lock and marker are in place. A start takes a folder as left
// behind only when all of that holds and its lock can be taken without
// waiting: a process id proves nothing (other PID namespaces share /tmp and
// /dev/shm). What a run killed while building or removing its folder leaves
// (a staging folder, or a shaped one whose marker is gone) is swept when it
// holds nothing but its own lock and marker and that lock can be taken.
//
// A new file a run writes elsewhere (a new destination) is recorded in the
// folder before it is made, and again with its device and inode once made.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Files.h"

namespace zarn::platform {

// The folder's own files, beside the temporaries.
inline constexpr char MarkerName[] = ".zarn-owner";
inline constexpr char LockName[] = ".zarn-lock";

// True when `name` (a last component) has the exact shape zarn-<pid>-XXXXXX.
bool HasPrivateFolderShape(const std::string& name);
// True when `name` has the exact shape of a folder being built: .zarn-new-XXXXXX.
bool HasStagingFolderShape(const std::string& name);

// Makes a private folder under `base` with its marker and its lock, held
// until the process ends. "" (errno telling why) when it cannot be made.
std::string MakePrivateFolder(const std::string& base);
// Removes a folder this process made once only its marker and lock are left.
void RemovePrivateFolder(const std::string& folder);

// A file's identity: its device and inode.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool known = false;
};

// Records in `folder` that the new file `path` (absolute) is about to be made;
// with `identity` known, that it was made as that file. False (errno set)
// when no record could be written.
bool WritePendingRecord(const std::string& folder, const std::string& path, const FileIdentity& identity);
void RemovePendingRecord(const std::string& folder, const std::string& path);

// The identity of an open file; not known when fstat fails.
FileIdentity IdentityOf(Handle handle);

// A folder a run has left, claimed: its lock is held while the object lives.
class LeftFolder {
public:
    struct Pending {
        std::string record;
        std::string path;
        FileIdentity identity;
    };

    LeftFolder(std::string folder, int lock) : folder_(std::move(folder)), lock_(lock) {}
    LeftFolder(LeftFolder&& other) noexcept;
    LeftFolder& operator=(LeftFolder&&) = delete;
    LeftFolder(const LeftFolder&) = delete;
    ~LeftFolder();

    const std::string& Folder() const { return folder_; }
    // The recorded new files, the temporaries, the folders inside (a staged
    // copy's), and entries that are neither files nor folders.
    std::vector<Pending> pending;
    std::vector<std::string> files;
    std::vector<std::string> folders;
    std::vector<std::string> others;

    // Moves a recorded file out of reach of every other name, when it is still
    // the file recorded: into this folder, or where the device differs, to a
    // fresh name beside it. Its new path, or "" when it is not provably ours.
    std::string Take(const Pending& pending) const;
    // Removes the marker, the lock and the folder once nothing else is inside;
    // a folder claimed without a lock only when it is empty.
    void RemoveWhenEmpty();

private:
    std::string folder_;
    int lock_;
};

// The folders of this user's runs that have ended, under $TMPDIR,
// $XDG_RUNTIME_DIR, /dev/shm and /tmp; each claimed, with what it holds
// (nothing, for what a run left while building or removing its folder).
std::vector<LeftFolder> ClaimLeftFolders();

} // namespace zarn::platform
