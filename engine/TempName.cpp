/*
 * Builds temporary file names from a prefix and one draw between 0 and 29999.
 */
#include "engine/TempName.h"

#include "engine/Generator.h"
#include "platform/TempNames.h"

namespace zarn {

std::string MakeTempName(std::string_view prefix)
{
    return platform::TempFileName(prefix, RandomBelow(30000));
}

} // namespace zarn
