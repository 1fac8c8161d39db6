#include "platform/Clock.h"

#include <windows.h>

namespace zarn::platform {
namespace {
std::function<LocalTime()> replacement;
}

LocalTime Now()
{
    if (replacement)
        return replacement();
    SYSTEMTIME t {};
    ::GetLocalTime(&t);
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds / 10};
}

void SetClock(std::function<LocalTime()> clock) { replacement = std::move(clock); }

} // namespace zarn::platform
