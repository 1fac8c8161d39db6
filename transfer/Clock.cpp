#include "transfer/Clock.h"

#include "codec/Generator.h"
#include "platform/Clock.h"

namespace zarn {

DateTime LocalNow()
{
    const platform::LocalTime t = platform::Now();
    return {t.year, t.month, t.day, t.hour, t.minute, t.second, t.hundredths};
}

std::uint32_t EncodedNow() { return PackEncodedAt(LocalNow()); }

void SeedFromClock() { SeedFromTime(LocalNow()); }

ZarnHeader FillHeader(bool compressed, bool scrambled, std::uint16_t salt, std::string_view sourceBaseName,
                      std::string_view message)
{
    return FillHeader(compressed, scrambled, salt, sourceBaseName, message, EncodedNow());
}

} // namespace zarn
