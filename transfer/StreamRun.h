#pragma once
// zarn-cli's transfers as one pass: the methods run as stages over blocks in
// memory, on a pool of threads where the formats allow it, with no temporary
// file. The bytes written are those of the dialog's step pipeline for the
// same request, generator state and clock, and the generator is left where
// the steps leave it after their draws (a name per temporary, the salt, the
// check bytes, one per data byte).
//
// Typical use (zarn-cli):
//     stream::HandleInput file(handle, "in.bin", size);
//     stream::ReplayInput input(file);
//     SourceAnalysis kind;
//     if (!stream::ProbeStream(input, kind)) ... read error ...
//     stream::HandleOutput out(destinationHandle, destinationName);
//     const Failure failure = stream::EncodeStream(host, request, kind, input, out, threads);
//     TransferOutcome outcome = EndWith(host, failure, input.Name(), out.Name());
//
// A run returns how it failed (Failure::None when it did not) and shows
// nothing: the front end shows the failure (EndWith of transfer/Failure.h);
// the system's reason for a failed read or write is left as the calling
// thread's failure reason (platform::FailureReason) for that report. An
// interrupt (platform::StopRequested) ends the run within a block as
// Failure::Interrupted. The output then holds an unfinished result, which the
// caller throws away. The host is called on the calling thread only, for the
// progress box and the texts: one box over the whole run, the source's bytes
// as the amount done, and a total of -1 when the source's size is unknown (a
// pipe).

#include "transfer/Failure.h"
#include "transfer/StepHost.h"
#include "transfer/TransferRequest.h"
#include "transfer/StreamIo.h"
#include "transfer/SourceAnalysis.h"

namespace zarn::stream {

// The most threads a run uses; more only add memory.
inline constexpr unsigned MaxThreads = 32;

// `requested` threads within 1 and MaxThreads; 0 asks for DefaultThreads of
// the cores this process may run on and the machine's load.
unsigned ThreadCount(unsigned requested);

// The threads for a run on `allowed` cores at a load average of `load` (-1:
// unknown): the cores the load leaves free, at least half of them. Threads
// beyond the free cores share them with the other work, more so the more
// there are, and hold more jobs in memory.
unsigned DefaultThreads(unsigned allowed, double load);

// Encodes `input` (uudecoded first when kind.uuencoded) as `request` says:
// compressed, scrambled with request.passphrase when given, a header when
// compressed, scrambled or request.headerAnswer, uuencoded. The header names
// request.source's base name; a uuencoded result with a header names
// request.destination's.
[[nodiscard]] Failure EncodeStream(StepHost& host, const TransferRequest& request, const SourceAnalysis& kind,
                                   Input& input, Output& output, unsigned threads);

// Decodes `input`, whose header kind.header holds (at byte 0 or inside a
// uuencoded body): strips it, descrambles with request.passphrase, and
// decompresses as it says.
[[nodiscard]] Failure DecodeStream(StepHost& host, const TransferRequest& request, const SourceAnalysis& kind,
                                   Input& input, Output& output, unsigned threads);

} // namespace zarn::stream
