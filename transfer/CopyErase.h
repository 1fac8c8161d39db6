#pragma once
// The two plain steps: a byte-for-byte copy and the secure erase.

#include <cstdint>
#include <functional>
#include <functional>
#include <string>

#include "transfer/StepHost.h"
#include "platform/Files.h"

namespace zarn {

inline constexpr std::uint16_t CopyText = 2001;  // "Writing destination file"
// "%s ... %u other hard link(s) ...": an erase refused to keep other names' data.
inline constexpr std::uint16_t OtherLinksText = 1020;

// Copies `source` to `destination` (created or truncated). False after a reported failure.
[[nodiscard]] bool CopyFile(StepHost& host, const std::string& source, const std::string& destination);

// The final step: copies `source` into `destination` through a NewDestination,
// so the old destination stays as it was until the new one is whole. Without
// `overwrite` a destination that appeared meanwhile is not replaced. A source
// still growing (platform/GrowingFiles.h) is copied as it grows; `beforeCommit`,
// when given, decides once all is copied whether the new destination replaces
// the old one (false: it goes, unreported).
[[nodiscard]] bool WriteDestination(StepHost& host, const std::string& source, const std::string& destination,
                                    bool overwrite, const platform::FileAttributes& attributes,
                                    const std::function<bool()>& beforeCommit = {});

// Overwrites every byte of `name` with 0xFF, forces that to storage, then deletes
// the file. A file that does not exist is passed over silently; a file that does
// not open for reading and writing is reported and left as it was; after a failed
// write the file is reported and not deleted. A file with other hard links is
// refused with a box naming it and the count, and left as it was: its data is
// theirs too. False after a report; true once nothing is left to overwrite
// (a file whose delete failed is still there). A sealed temporary
// (platform/SealedTemporaries.h) is deleted without the overwrite, or with
// the overwrite cut short, once a signal asks the run to end.
bool EraseFile(StepHost& host, const std::string& name);
// The same, telling `progress` how many of the file's bytes are overwritten
// and forced to storage as it goes.
using EraseProgress = std::function<void(std::int64_t done, std::int64_t total)>;
bool EraseFile(StepHost& host, const std::string& name, const EraseProgress& progress);
// The same for `file`, open for reading and writing under `name`, so that a
// caller that looked at the open file knows the file it erases.
bool EraseOpenFile(StepHost& host, const std::string& name, platform::FileHandle file,
                   const EraseProgress& progress = nullptr);

} // namespace zarn
