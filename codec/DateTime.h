#pragma once
// A local date and time of day, as headers store it and the clock reads it.

namespace zarn {

struct DateTime {
    int year = 1980;
    int month = 1;     // 1-12
    int day = 1;       // 1-31
    int hour = 0;      // 0-23
    int minute = 0;
    int second = 0;
    int hundredths = 0;
};

} // namespace zarn
