#pragma once
// Temporary file names. They lie in a private directory of the running program
// (see PrivateFolders.h; removed at exit when empty), so no other
// user can plant a file or a link where a step writes. The directory is made
// under $TMPDIR when set; otherwise in memory ($XDG_RUNTIME_DIR, else /dev/shm)
// while the data fits in a quarter of its free space, else under /tmp.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Files.h"

namespace zarn::platform {

// The full path formed from a three-letter prefix and a number. With number 0 a
// number not yet in use is picked and that file is created empty; any other
// number only forms the name. When no private directory can be made, the name
// lies in the folder that failed, so a step's report names that folder.
std::string TempFileName(std::string_view prefix, std::uint16_t number);

// The private directory for the next temporaries, made on first call; "" when
// it cannot be made.
const std::string& TempDirectory();
// The folder the private directory is made in.
std::string TempBase();

// Chooses where the next temporaries go for data of `bytes` bytes: in memory
// when it fits, else on disk. $TMPDIR, when set, always wins.
void PlaceTemporaries(std::int64_t bytes);

// The private directories made so far.
std::vector<std::string> TempDirectories();
// Forgets where temporaries go, so the next name chooses afresh (tests); the
// private directories this process made go when empty.
void ForgetTempPlaces();

// True when `path` lies inside one of the private directories.
bool IsTemporary(const std::string& path);
// True when `path` lies inside the private directory on a disk (not the one in
// memory): its temporaries are sealed (SealedTemporaries.h).
bool IsTemporaryOnDisk(const std::string& path);

// Removes the private directories that are empty (at exit, and before dying by a signal).
void RemoveTempDirectories();

// Records, in the private directory, a new file about to be made outside it
// (a new destination), so that a later run can erase it if this one is killed;
// then, once made, records it again with its device and inode. False (errno
// set) when no record could be made.
bool RecordPendingFile(const std::string& path);
bool RecordPendingFile(const std::string& path, Handle made);
void ForgetPendingFile(const std::string& path);

} // namespace zarn::platform
