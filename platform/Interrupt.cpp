/*
 * Holds a stop request in one atomic integer that a signal handler can set and other threads can
 * poll.
 */
#include "platform/Interrupt.h"

#include <atomic>

namespace zarn::platform {
namespace {

std::atomic<int> stopSignal {0};
static_assert(std::atomic<int>::is_always_lock_free, "the flag is set from signal handlers");

} // namespace

void RequestStop(int signal)
{
    int none = 0;
    // Succeeds only from 0, so a later signal never replaces the first.
    stopSignal.compare_exchange_strong(none, signal);
}

bool StopRequested() { return stopSignal.load(std::memory_order_relaxed) != 0; }
int StopSignal() { return stopSignal.load(); }
void ClearStop() { stopSignal.store(0); }

} // namespace zarn::platform
