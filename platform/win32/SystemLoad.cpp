#include "platform/SystemLoad.h"

namespace zarn::platform {

// Windows keeps no load average.
double LoadAverage() { return -1; }

} // namespace zarn::platform
