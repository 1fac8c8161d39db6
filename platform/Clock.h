#pragma once
// The local date and time, with hundredths of a second.

#include <functional>

namespace zarn::platform {

struct LocalTime {
    int year = 1980;
    int month = 1;     // 1-12
    int day = 1;       // 1-31
    int hour = 0;      // 0-23
    int minute = 0;
    int second = 0;
    int hundredths = 0;
};

LocalTime Now();

// Replaces the clock (tests); an empty function restores the system clock.
void SetClock(std::function<LocalTime()> clock);

} // namespace zarn::platform
