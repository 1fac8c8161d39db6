#pragma once
// The first failure of a run, by piece order, and the system's reason for it.

#include <cstdint>
#include <limits>
#include <mutex>
#include <string>

#include "transfer/Failure.h"
#include "platform/Files.h"

namespace zarn::stream {

class FirstFailure {
public:
    // Keeps `fault` when no earlier job failed. A read or write fault keeps the
    // system's reason of the call that just failed on this thread.
    void Note(std::int64_t index, Failure fault)
    {
        const int reason = fault == Failure::Read || fault == Failure::Write ? platform::FailureReason() : 0;
        std::lock_guard lock(mutex_);
        if (index < index_) {
            index_ = index;
            fault_ = fault;
            reason_ = reason;
        }
    }
    Failure First() const { return fault_; }
    int Reason() const { return reason_; }

private:
    mutable std::mutex mutex_;
    std::int64_t index_ = std::numeric_limits<std::int64_t>::max();
    Failure fault_ = Failure::None;
    int reason_ = 0;
};

} // namespace zarn::stream
