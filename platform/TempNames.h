#pragma once
// Temporary file names. They lie in a private directory of the running program
// (mode 0700, named zarn-<pid>-XXXXXX, removed at exit when empty), so no other
// user can plant a file or a link where a step writes. The directory is made
// under $TMPDIR when set; otherwise in memory ($XDG_RUNTIME_DIR, else /dev/shm)
// while the data fits in a quarter of its free space, else under /tmp.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
// Forgets where temporaries go, so the next name chooses afresh (tests).
void ForgetTempPlaces();

// True when `path` lies inside one of the private directories.
bool IsTemporary(const std::string& path);

// Removes the private directories that are empty (at exit, and before dying by a signal).
void RemoveTempDirectories();

// Records, in the private directory, a file being written outside it (a new
// destination), so that a later run can erase it if this one is killed. False
// when no record could be made: only the clean-up after a kill then misses it.
bool RecordPendingFile(const std::string& path);
void ForgetPendingFile(const std::string& path);

// What a killed run of this user left: its private directories (their process
// is gone) and, for each, the pending files it had recorded.
struct Leftover {
    std::string directory;
    std::vector<std::string> files;    // the temporaries inside it
    std::vector<std::string> pending;  // recorded new files elsewhere (still ours, one link)
    std::vector<std::string> records;  // the records themselves
    std::vector<std::string> folders;  // folders inside the directory, removed before it
};
std::vector<Leftover> FindLeftovers();

} // namespace zarn::platform
