#include "platform/SystemLoad.h"

#ifndef _WIN32
#include <cstdlib>
#endif

namespace zarn::platform {

double LoadAverage()
{
#ifdef _WIN32
    return -1;
#else
    double load = 0;
    return ::getloadavg(&load, 1) == 1 ? load : -1;
#endif
}

} // namespace zarn::platform
