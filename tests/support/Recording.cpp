/*
 * Works out which button Enter would press from a box's type and default-button flags, and writes
 * flags as hex, 16 becoming "0x10".
 */
#include "support/Recording.h"

#include <cstdio>

namespace zarn::test {

int DefaultAnswer(unsigned flags)
{
    bool second = (flags & MB_DEFMASK) == MB_DEFBUTTON2;
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return second ? IDCANCEL : IDOK;
    case MB_YESNO:
        return second ? IDNO : IDYES;
    default:
        return IDOK;
    }
}

std::string Hex(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

} // namespace zarn::test
