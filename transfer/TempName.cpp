#include "transfer/TempName.h"

#include <sys/stat.h>

#include "codec/Generator.h"
#include "platform/TempNames.h"
#include "transfer/Plan.h"

namespace zarn {

std::uint16_t DrawTempNumber() { return RandomBelow(30000); }

std::string MakeTempName(std::string_view prefix) { return platform::TempFileName(prefix, DrawTempNumber()); }

void PlaceTemporariesFor(const std::string& source, const Plan& plan)
{
    struct stat st {};
    platform::PlaceTemporaries(TemporaryPeak(plan, ::stat(source.c_str(), &st) == 0 ? st.st_size : 0));
}

} // namespace zarn
