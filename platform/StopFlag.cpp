// The stop flag: the first stop asked for (a signal number, or the dialog's
// own stop) until it is cleared. The same on every system.

#include "platform/Interrupt.h"

#include <atomic>
#include <csignal>

namespace zarn::platform {
namespace {

std::atomic<int> stopSignal {0};
static_assert(std::atomic<int>::is_always_lock_free, "the flag is set from signal handlers");

} // namespace

void RequestStop(int signal)
{
    int none = 0;
    stopSignal.compare_exchange_strong(none, signal);
}

bool StopRequested() { return stopSignal.load(std::memory_order_relaxed) != 0; }
int StopSignal() { return stopSignal.load(); }
bool StopBySignal()
{
    const int signal = stopSignal.load(std::memory_order_relaxed);
    return signal > 0 && signal < NSIG;
}
void ClearStop() { stopSignal.store(0); }

} // namespace zarn::platform
