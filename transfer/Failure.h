#pragma once
// Why a transfer failed, in one vocabulary for the steps and the stream, and
// the one table from a failure to what the user is shown.

#include <string>

#include "transfer/StepHost.h"
#include "transfer/TransferRequest.h"

namespace zarn {

enum class Failure {
    None,
    Read,                // a read of the input failed, or its data is cut or spoilt
    Write,               // a write of the output failed
    DamagedUuencode,     // the uuencoded text is damaged
    WrongPassphrase,
    Damaged,             // the data does not match the check stored with it
    UnknownLayout,       // an encrypted layout this program does not know
    NoMemory,            // the key derivation could not have its memory
    NotForUs,            // no identity opens a file encrypted to recipients
    UnknownFormat,       // the header's format, compression or scrambling method
    UnknownCompression,  // is not one this program decodes
    UnknownScrambling,
    Interrupted,
    Shown,               // a failure already shown where it happened (a step's own report)
};

// Shows what `failure` means through `host`: a read error names `inputName`,
// a write error `outputName`. None and Interrupted show nothing.
void ShowFailure(StepHost& host, Failure failure, const std::string& inputName, const std::string& outputName);

// What a run that ended with `failure` returns: Interrupted once a stop was
// requested (an input a stop ended early is no whole result), else `failure`.
// `reason` (an errno value), when given, becomes the calling thread's failure
// reason, which the report of a read or write failure ends with.
[[nodiscard]] Failure RunEnded(Failure failure, int reason = 0);

// The outcome of a run that ended with `failure`, shown as above; a requested
// stop makes any run Interrupted, and shows nothing. A read or write report ends
// with `reason` (an errno value) when given, else with the reason of the file
// call that just failed on this thread.
TransferOutcome EndWith(StepHost& host, Failure failure, const std::string& inputName, const std::string& outputName,
                        int reason = 0);

} // namespace zarn
