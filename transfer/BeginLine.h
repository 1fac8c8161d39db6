#pragma once
// How a line of uuencoded text is recognised: the begin line that opens a body
// and the name it gives, and the end line.

#include <string>
#include <string_view>

#include "transfer/TextLineReader.h"

namespace zarn {

// The line starts with `prefix` (lower case), in any letter case.
bool StartsWithNoCase(const TextLine& line, std::string_view prefix);

// The name of a begin line: after the mode field and its space, to the end of
// the line, trailing blanks dropped ("begin 644 my file.txt" names "my file.txt").
// False when no space follows the mode field.
bool BeginLineName(const TextLine& line, std::string& name);

} // namespace zarn
