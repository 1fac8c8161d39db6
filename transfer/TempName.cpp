/*
 * Names temporaries and gives the platform their peak size; each name costs one generator draw, so
 * an added or dropped call shifts the draws after it.
 */
#include "transfer/TempName.h"

#include "codec/Generator.h"
#include "platform/FileStatus.h"
#include "platform/TempNames.h"
#include "transfer/Plan.h"

namespace zarn {

std::uint16_t DrawTempNumber() { return RandomBelow(30000); }

std::string MakeTempName(std::string_view prefix) { return platform::TempFileName(prefix, DrawTempNumber()); }

void PlaceTemporariesFor(const std::string& source, const Plan& plan)
{
    platform::PlaceTemporaries(TemporaryPeak(plan, platform::StatusOf(source).size));
}

} // namespace zarn
