/*
 * Supplies the local time from a replaceable source. Header dates and the generator's seed both go
 * through LocalNow, so a clock set with SetClock governs them all.
 */
#include "transfer/Clock.h"

#include "codec/Generator.h"
#include "platform/Clock.h"

namespace zarn {
namespace {
std::function<DateTime()> replacement;
}

DateTime LocalNow()
{
    if (replacement)
        return replacement();
    const platform::ClockReading now = platform::ReadClock();
    const std::tm& t = now.time;
    // std::tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, now.hundredths};
}

void SetClock(std::function<DateTime()> clock) { replacement = std::move(clock); }

std::uint32_t EncodedNow() { return PackEncodedAt(LocalNow()); }

void SeedFromClock() { SeedFromTime(LocalNow()); }

ZarnHeader FillHeader(bool compressed, bool scrambled, std::uint16_t salt, std::string_view sourceBaseName,
                      std::string_view message)
{
    return FillHeader(compressed, scrambled, salt, sourceBaseName, message, EncodedNow());
}

} // namespace zarn
