#pragma once
// The hex dump lines of a file: eight bytes a line, as
// "4d 5a 90 00 03 00 00 00 MZ......" (columns 0-23 hex pairs, 24-31 the text view).

#include <cstddef>
#include <string>
#include <vector>

namespace zarn {

inline constexpr std::size_t BytesPerLine = 8;

// One line for 1 to 8 bytes; the columns of missing bytes are blanks.
std::string HexDumpLine(const unsigned char* bytes, std::size_t count);

// The first `maxLines` lines of a file. A file that cannot be opened, is empty,
// or fails to read gives no lines.
std::vector<std::string> HexDumpLines(const std::string& path, std::size_t maxLines);

} // namespace zarn
