#pragma once
// File names as the dialog and the console treat them: '/' separates, nothing
// is lower-cased, a leading full stop of a base name is not an extension.

#include <string>
#include <string_view>

namespace zarn {

inline constexpr std::size_t StoredNameLimit = 40;

// Absolute and lexically normalised against the current directory; links are
// not resolved. "" stays "".
std::string QualifyPath(const std::string& name);

// How a base name longer than 40 bytes is cut: the dialog keeps its first 40
// bytes, zarn-cli the end of its stem, so that the extension stays.
enum class NameCut { FirstBytes, KeepExtension };

// The text after the last '/', at most 40 bytes, cut at a character boundary:
// "a-very-long-report-name-for-the-board-2026.pdf" gives
// "a-very-long-report-name-for-the-board-20" (FirstBytes) or
// "a-very-long-report-name-for-the-boar.pdf" (KeepExtension).
std::string BaseName(std::string_view path, NameCut cut);

// The destination proposed for a plain source: the extension of the base name
// replaced by ".zrn", or ".zrn" appended when there is none
// ("/data/a.tar.gz" -> "/data/a.tar.zrn", "/home/u/.profile" -> "/home/u/.profile.zrn").
std::string ProposedDestination(const std::string& qualifiedSource);

// Both names lead to one file (same device and inode), through a link or
// another spelling of the path. False when either does not exist.
bool SameFile(const std::string& a, const std::string& b);

// A name that came from inside a file (a header's stored name, a begin line),
// reduced to its last component so it cannot point into another directory,
// with control bytes replaced by '_'. A name with nothing left (empty, ".",
// "..", "/", "dir/") gives the last component of `sourceName` without its
// extension, or with ".out" appended when it has none, so never the source
// itself ("sent.uue" -> "sent", "notes" -> "notes.out", ".profile" -> ".profile.out").
std::string SafeFileName(std::string_view fromFile, std::string_view sourceName);

} // namespace zarn
