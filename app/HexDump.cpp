/*
 * Turns the start of a file into text lines of fixed width. HexDumpLines reads the file in pieces
 * and cuts them into groups of eight bytes, which HexDumpLine formats one at a time. Bytes that do
 * not fill a line are carried over to the next read, so the lines do not depend on how much each
 * read returns.
 */
#include "app/HexDump.h"

#include <algorithm>

#include "platform/Files.h"

namespace zarn {

std::string HexDumpLine(const unsigned char* bytes, std::size_t count)
{
    static const char digits[] = "0123456789abcdef";
    std::string line(32, ' ');
    for (std::size_t k = 0; k < BytesPerLine && k < count; ++k) {
        unsigned char b = bytes[k];
        // Each byte takes three columns, the third left blank: for k = 2, 0x90 puts "90" in
        // columns 6 and 7 and '.' in column 26.
        line[3 * k] = digits[b >> 4];
        line[3 * k + 1] = digits[b & 15];
        line[24 + k] = b >= 0x20 && b <= 0x7E ? static_cast<char>(b) : '.';
    }
    return line;
}

std::vector<std::string> HexDumpLines(const std::string& path, std::size_t maxLines)
{
    std::vector<std::string> lines;
    platform::FileHandle file = platform::FileHandle::OpenRead(path);
    if (!file.IsOpen())
        return lines;
    // Reads in larger pieces than a line; the lines are the same.
    unsigned char buffer[BytesPerLine * 512];
    std::size_t have = 0;
    while (lines.size() < maxLines) {
        std::int64_t n = file.Read(buffer + have, sizeof buffer - have);
        if (n < 0)
            return {};
        have += static_cast<std::size_t>(n);
        std::size_t at = 0;
        // A short line is made only at the end of the file (n == 0). If a read gives 13 bytes, 8
        // become a line and 5 wait for more.
        while (lines.size() < maxLines && (have - at >= BytesPerLine || (n == 0 && at < have))) {
            std::size_t count = std::min(BytesPerLine, have - at);
            lines.push_back(HexDumpLine(buffer + at, count));
            at += count;
        }
        have -= at;
        std::copy(buffer + at, buffer + at + have, buffer);
        if (n == 0)
            break;
    }
    return lines;
}

} // namespace zarn
