#pragma once
// The parts of the private folders that every system shares (PrivateFolders.cpp)
// and the few calls each system gives for them (<system>/PrivateFolders.cpp).

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/PrivateFolders.h"

namespace zarn::platform::folders {

inline constexpr char MarkerText[] = "ZARN private folder\n";
inline constexpr char RecordPrefix[] = "pending-";
inline constexpr char PartSuffix[] = ".part";
inline constexpr std::size_t RecordLimit = 65536;

std::string Join(const std::string& folder, const char* name);
// `length` characters of [0-9a-z], at random.
std::string RandomTag(std::size_t length);
// The characters a folder name takes from mkdtemp (or its like).
bool IsNameCharacter(char c);
// True when `folder` holds the marker, a file of this user.
bool HasMarker(const std::string& folder);
bool OnlyOwnFilesLeft(const std::string& folder);
// Removes the marker and the lock, then the folder.
void RemoveOwnFiles(const std::string& folder);
// What a claimed folder holds, and what the folders inside it hold.
void Collect(const std::string& folder, LeftFolder& left, int depth);

// The system's own.
// The names in `folder` other than "." and "..".
std::vector<std::string> Entries(const std::string& folder);
// The whole of a small regular file of this user, read without following a link.
bool ReadOwnFile(const std::string& path, std::string& bytes);
// True when `path` is absolute on this system.
bool IsAbsolute(const std::string& path);
// Where the folder part of an absolute `path` ends (its last separator).
std::size_t LastSeparator(const std::string& path);
// Writes `text` whole beside `record`, then puts it in the record's place;
// false (errno set) when it cannot.
bool WriteRecord(const std::string& record, const std::string& text);
// The folder of a run that has ended, of the user and mode 0700, claimed with
// what it holds; `shaped` tells a private folder from a staging one. Nothing
// when it is not provably left.
std::optional<LeftFolder> Claim(const std::string& folder, bool shaped);

} // namespace zarn::platform::folders
