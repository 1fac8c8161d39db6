#pragma once
// The first failure of a run, by job order, and its report.

#include <cstdint>
#include <limits>
#include <mutex>
#include <string>

#include "transfer/StepHost.h"
#include "transfer/TransferRequest.h"
#include "platform/Files.h"

namespace zarn::stream {

enum class Fault {
    None,
    Read,
    Write,
    DamagedUuencode,
    WrongPassphrase,
    Damaged,
    UnknownLayout,  // an encrypted layout this program does not know
    NoMemory,       // the key derivation could not have its memory
    Interrupted,
};

class Faults {
public:
    // Keeps `fault` when no earlier job failed.
    // A read or write fault keeps the system's reason of the call that just
    // failed on this thread.
    void Note(std::int64_t index, Fault fault)
    {
        const int reason = fault == Fault::Read || fault == Fault::Write ? platform::FailureReason() : 0;
        std::lock_guard lock(mutex_);
        if (index < index_) {
            index_ = index;
            fault_ = fault;
            reason_ = reason;
        }
    }
    Fault First() const { return fault_; }
    int Reason() const { return reason_; }

private:
    mutable std::mutex mutex_;
    std::int64_t index_ = std::numeric_limits<std::int64_t>::max();
    Fault fault_ = Fault::None;
    int reason_ = 0;
};

// Shows the report of `fault` through `host`; an interrupt or a stop request
// shows nothing. The outcome of a run that ended with `fault`. A read or write
// report ends with `reason` (an errno value) when given, else with the reason
// of the call that just failed on this thread.
TransferOutcome Report(StepHost& host, Fault fault, const std::string& inputName, const std::string& outputName,
                       int reason = 0);

} // namespace zarn::stream
