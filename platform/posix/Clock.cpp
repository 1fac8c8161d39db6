/*
 * Takes seconds and microseconds from one gettimeofday call, so the local time and its hundredths
 * belong together.
 */
#include "platform/Clock.h"

#include <sys/time.h>

namespace zarn::platform {

ClockReading ReadClock()
{
    timeval tv {};
    ::gettimeofday(&tv, nullptr);
    ClockReading reading;
    ::localtime_r(&tv.tv_sec, &reading.time);
    reading.hundredths = static_cast<int>(tv.tv_usec / 10000);
    return reading;
}

} // namespace zarn::platform
