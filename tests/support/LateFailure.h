#pragma once
// A fake's call at an offset that fails late: the earlier the offset the
// longer it waits, so the first failure by offset is not the first in time.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

#include "platform/Files.h"

namespace zarn::test {

// Fails the call at `offset` (at or past `from`): waits, notes in `failed` the
// next reason of a list and sets it as the failure reason, `mutex` held.
inline void FailLate(std::int64_t offset, std::int64_t from, std::map<std::int64_t, int>& failed,
                     std::mutex& mutex)
{
    std::this_thread::sleep_for(std::chrono::microseconds(std::max<std::int64_t>(0, 30000 - (offset - from) / 64)));
    static constexpr int reasons[] = {EIO, ENOSPC, EFBIG};
    std::lock_guard lock(mutex);
    const int reason = reasons[failed.size() % 3];
    failed[offset] = reason;
    platform::SetFailureReason(reason);
}

} // namespace zarn::test
