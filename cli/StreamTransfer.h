#pragma once
// zarn-cli's perform stage: the request streamed from the source to the
// destination in one pass.

#include <cstdint>

#include "cli/Console.h"
#include "cli/ConsoleHost.h"
#include "cli/StreamSource.h"
#include "transfer/StreamIo.h"
#include "transfer/TransferRequest.h"

namespace zarn::cli {

// One pass of `source` into `output`; a named source that changed while it
// was read fails the pass, whatever the coders made of it.
[[nodiscard]] TransferOutcome RunStream(ConsoleHost& host, StreamSource& source, const TransferRequest& request,
                                        bool decode, stream::Output& output, unsigned threads);

// Encodes (or decodes) `source` as `request` says into request.destination,
// or onto `console.out` when `toStdout`. A file destination is written as a
// new file in its folder that replaces it only when the run succeeded; after
// a failure the new file is erased and the old destination stays as it was.
// `written`, when given, receives the number of bytes written. The new file is
// synced before it replaces an existing destination, and with `syncAlways`
// also when it replaces nothing.
[[nodiscard]] TransferOutcome StreamTransfer(ConsoleHost& host, Console& console, StreamSource& source,
                                             const TransferRequest& request, bool decode, bool toStdout,
                                             unsigned threads, std::int64_t* written = nullptr,
                                             bool syncAlways = false);

} // namespace zarn::cli
