#include "platform/Clock.h"

#include <ctime>
#include <sys/time.h>

namespace zarn::platform {
namespace {
std::function<LocalTime()> replacement;
}

LocalTime Now()
{
    if (replacement)
        return replacement();
    timeval tv {};
    ::gettimeofday(&tv, nullptr);
    std::tm tm {};
    ::localtime_r(&tv.tv_sec, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
            static_cast<int>(tv.tv_usec / 10000)};
}

void SetClock(std::function<LocalTime()> clock) { replacement = std::move(clock); }

} // namespace zarn::platform
