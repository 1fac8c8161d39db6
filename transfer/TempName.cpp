#include "transfer/TempName.h"

#include <sys/stat.h>

#include "codec/Generator.h"
#include "platform/TempNames.h"

namespace zarn {

std::string MakeTempName(std::string_view prefix)
{
    return platform::TempFileName(prefix, RandomBelow(30000));
}

void PlaceTemporariesFor(const std::string& source)
{
    struct stat st {};
    platform::PlaceTemporaries(::stat(source.c_str(), &st) == 0 ? st.st_size : 0);
}

} // namespace zarn
