#pragma once
// A destination written as a new file beside it and put in its place only when
// whole: created with O_EXCL|O_NOFOLLOW (mode 0600 while written), given its
// final mode and time, then renamed over the destination's name. A rename that
// replaces an existing entry comes only after the new file is on storage, and
// the folder is synced after it; a name that replaces nothing is renamed
// without waiting for the disk (whatever it was made from still exists), unless
// SetSyncAlways asked for the sync anyway. While a file that will be synced is
// written, its writeback starts every few MiB, so the sync finds little left. Without
// consent to overwrite, a name that appeared meanwhile is never replaced. A
// destination that exists and is not a regular file or link (a FIFO, a device)
// is written directly. Until Commit succeeds the new file is securely erased
// when the object goes, so a failure leaves the old destination as it was.
//
//     NewDestination out(host, "/data/report.txt", overwrite);
//     if (!out.Open()) return false;
//     ... out.Write(...) ...
//     return out.Commit(platform::AttributesOf(source));

#include <cstddef>
#include <string>

#include "transfer/StepHost.h"
#include "platform/Files.h"

namespace zarn {

class NewDestination {
public:
    NewDestination(StepHost& host, std::string path, bool overwrite);
    ~NewDestination();
    NewDestination(const NewDestination&) = delete;
    NewDestination& operator=(const NewDestination&) = delete;

    // Creates the new file; a failure is reported as a create error of the destination.
    [[nodiscard]] bool Open();
    // Writes all `count` bytes, or reports a write error of the destination.
    [[nodiscard]] bool Write(const void* buffer, std::size_t count);
    // Syncs the new file before its rename even when it replaces nothing; before Open.
    void SetSyncAlways(bool always) { syncAlways_ = always; }
    // True when Commit will sync: a rename over an existing entry, or SetSyncAlways.
    bool SyncsAtCommit() const { return syncAlways_ || replaces_; }
    // Puts the new file in place; reports a failure and leaves the old destination.
    // Once a stop was requested it puts nothing in place, without a report.
    [[nodiscard]] bool Commit(const platform::FileAttributes& attributes);

    const std::string& Path() const { return path_; }
    platform::FileHandle& File() { return file_; }

private:
    void Discard();

    StepHost& host_;
    std::string path_;
    std::string newPath_;
    bool overwrite_;
    bool direct_ = false;
    bool committed_ = false;
    bool syncAlways_ = false;
    bool replaces_ = false;  // the destination existed at Open
    platform::WriteBehind writeBehind_;
    platform::FileHandle file_;
};

// Forces the file `path` and its folder to storage, as a committed destination
// must be before its source is removed; reports a write error of `path` when
// that fails. A FIFO or device has nothing to put there and passes.
[[nodiscard]] bool PersistFile(StepHost& host, const std::string& path);

} // namespace zarn
