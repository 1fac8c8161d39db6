/*
 * Turns a header into text for display: a line naming the compression and scrambling methods, and
 * the encoding time. The wording comes from the string table by number, so the code here only
 * picks numbers.
 */
#include "pipeline/SourceDescription.h"

#include <cstdint>
#include <cstdio>

#include "resources/StringTable.h"

namespace zarn {
namespace {

// A byte matching neither known value gets `unknownText`: for compression, Compressed gives 3001,
// NotCompressed 3002 and anything else 3012.
std::string MethodWord(std::uint8_t method, std::uint8_t first, std::uint16_t firstText, std::uint8_t second,
                       std::uint16_t secondText, std::uint16_t unknownText)
{
    return StringText(method == first ? firstText : method == second ? secondText : unknownText);
}

} // namespace

std::string FileTypeLine(bool hasHeader, const ZarnHeader& header, bool uuencoded)
{
    std::string line = hasHeader ? MethodWord(header.CompressionMethod, Compressed, 3001, NotCompressed, 3002, 3012) +
                                       " " +
                                       MethodWord(header.ScramblingMethod, Scrambled, 3004, NotScrambled, 3003, 3013)
                                 : StringText(3005);
    if (uuencoded)
        line += " " + StringText(3014);
    return line;
}

std::string EncodedAtText(const ZarnHeader& header)
{
    platform::LocalTime t = UnpackEncodedAt(header.GetEncodedAt());
    char text[64];
    // The widths are minimums, so a four-digit year prints in full.
    std::snprintf(text, sizeof text, "%02d.%02d.%02d %02d:%02d:%02d", t.day, t.month, t.year, t.hour, t.minute,
                  t.second);
    return text;
}

} // namespace zarn
