/*
 * Gives the one-minute load average, or -1 where there is none.
 */
#include "platform/SystemLoad.h"

#include <cstdlib>

namespace zarn::platform {

double LoadAverage()
{
#ifdef __EMSCRIPTEN__
    return -1;
#else
    double load = 0;
    return ::getloadavg(&load, 1) == 1 ? load : -1;
#endif
}

} // namespace zarn::platform
