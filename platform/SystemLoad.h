#pragma once
// How busy the machine is with other work.

namespace zarn::platform {

// The system's 1-minute load average (runnable and waiting threads), or -1
// where the system keeps none.
double LoadAverage();

} // namespace zarn::platform
