/*
 * Matches the start of a line against a prefix and cuts the file name out of a begin line; both
 * walk the line's bytes up to its closing zero.
 */
#include "transfer/BeginLine.h"

namespace zarn {

bool StartsWithNoCase(const TextLine& line, std::string_view prefix)
{
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        unsigned char c = line.bytes[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c - 'A' + 'a');
        if (c != static_cast<unsigned char>(prefix[i]))
            return false;
    }
    return true;
}

bool BeginLineName(const TextLine& line, std::string& name)
{
    // The 6 skips "begin ", so the caller must have matched that prefix first.
    const unsigned char* p = line.bytes.data() + 6;
    while (*p != 0 && *p != ' ')
        ++p;
    if (*p == 0)
        return false;
    const unsigned char* first = ++p;
    while (*p != 0)
        ++p;
    // Stops at `first`, so a name of blanks alone becomes empty and still counts as found.
    while (p > first && (p[-1] == ' ' || p[-1] == '\t'))
        --p;
    name.assign(first, p);
    return true;
}

} // namespace zarn
