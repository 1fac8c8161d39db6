#pragma once
// What each system tells the temporary names (TempNames.cpp) about itself.

#include <cstdint>
#include <string>
#include <vector>

namespace zarn::platform::places {

// The folder $TMPDIR names (slashes as separators); "" when it is not set.
std::string ChosenBase();
// The system's folder for temporaries on a disk.
std::string DiskBase();
// The folders in memory to try, in order (none where the system has none).
std::vector<std::string> MemoryBases();
// True when `path` is a folder this user may make files in.
bool IsUsableFolder(const std::string& path);
// The bytes free for this user in the file system of `folder`; 0 when unknown.
std::int64_t FreeBytes(const std::string& folder);
// `path` made absolute against the current folder.
std::string Absolute(const std::string& path);
// Creates the file `path`, empty, unless it exists.
bool MakeNewFile(const std::string& path);

} // namespace zarn::platform::places
