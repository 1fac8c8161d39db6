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
//     stream::SourceKind kind;
//     if (!stream::ProbeStream(input, kind)) ... read error ...
//     stream::HandleOutput out(destinationHandle, destinationName);
//     TransferOutcome outcome = stream::EncodeStream(host, request, kind, input, out, threads);
//
// Failures are reported through `host` with the system's messages (read and
// write errors, the wrong passphrase, a damaged uuencoded text, a damaged
// file); an interrupt (platform::StopRequested) ends the run within a block,
// without a report. The output then holds an unfinished result, which the
// caller throws away. The host is called on the calling thread only: one
// progress box over the whole run, the source's bytes as the amount done, and
// a total of -1 when the source's size is unknown (a pipe).

#include "transfer/StepHost.h"
#include "transfer/TransferRequest.h"
#include "transfer/StreamIo.h"
#include "transfer/StreamProbe.h"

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
[[nodiscard]] TransferOutcome EncodeStream(StepHost& host, const TransferRequest& request, const SourceKind& kind,
                                           Input& input, Output& output, unsigned threads);

// Decodes `input`, whose header kind.header holds (at byte 0 or inside a
// uuencoded body): strips it, descrambles with request.passphrase, and
// decompresses as it says.
[[nodiscard]] TransferOutcome DecodeStream(StepHost& host, const TransferRequest& request, const SourceKind& kind,
                                           Input& input, Output& output, unsigned threads);

} // namespace zarn::stream
