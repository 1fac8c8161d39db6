#pragma once
// The first failure of a run, by job order, and its report.

#include <cstdint>
#include <limits>
#include <mutex>
#include <string>

#include "transfer/StepHost.h"
#include "transfer/TransferRequest.h"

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
    NotForUs,       // no identity opens a file encrypted to recipients
    Interrupted,
};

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

// Shows the report of `fault` through `host`; an interrupt or a stop request
// shows nothing. The outcome of a run that ended with `fault`.
TransferOutcome Report(StepHost& host, Fault fault, const std::string& inputName, const std::string& outputName);

} // namespace zarn::stream
