/*
 * Asks getloadavg for one sample, the 1-minute average, and turns a failure into -1.
 */
#include "platform/SystemLoad.h"

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#include <cstdlib>
#endif

namespace zarn::platform {

double LoadAverage()
{
#if defined(_WIN32) || defined(__EMSCRIPTEN__)
    return -1;
#else
    double load = 0;
    return ::getloadavg(&load, 1) == 1 ? load : -1;
#endif
}

} // namespace zarn::platform
