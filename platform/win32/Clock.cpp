/*
 * Reads the local time, with hundredths of a second, into a ClockReading.
 */
#include "platform/Clock.h"

#include <windows.h>

namespace zarn::platform {

ClockReading ReadClock()
{
    SYSTEMTIME t {};
    ::GetLocalTime(&t);
    ClockReading reading;
    // tm counts years from 1900 and months from 0: March 2024 becomes 124 and 2.
    reading.time.tm_year = t.wYear - 1900;
    reading.time.tm_mon = t.wMonth - 1;
    reading.time.tm_mday = t.wDay;
    reading.time.tm_hour = t.wHour;
    reading.time.tm_min = t.wMinute;
    reading.time.tm_sec = t.wSecond;
    reading.hundredths = t.wMilliseconds / 10;
    return reading;
}

} // namespace zarn::platform
