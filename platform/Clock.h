#pragma once
// The system's clock.

#include <ctime>

namespace zarn::platform {

// The local date and time, broken down as the C library does it (years from
// 1900, months from 0), and the hundredths of a second.
struct ClockReading {
    std::tm time {};
    int hundredths = 0;
};

ClockReading ReadClock();

} // namespace zarn::platform
