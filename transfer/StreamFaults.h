#pragma once
// The first failure of a run, by job order, and its report.

#include <cstdint>
#include <limits>
#include <mutex>
#include <string>

#include "transfer/Failure.h"

namespace zarn::stream {

using Fault = Failure;

class Faults {
public:
    // Keeps `fault` when no earlier job failed.
    void Note(std::int64_t index, Fault fault)
    {
        std::lock_guard lock(mutex_);
        if (index < index_) {
            index_ = index;
            fault_ = fault;
        }
    }
    Fault First() const { return fault_; }

private:
    mutable std::mutex mutex_;
    std::int64_t index_ = std::numeric_limits<std::int64_t>::max();
    Fault fault_ = Fault::None;
};

} // namespace zarn::stream
