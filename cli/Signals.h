#pragma once
// An interrupt (SIGINT, SIGTERM, SIGHUP) does not cut an operation short: the
// running steps cannot be cancelled, and stopping between them would leave
// temporary files behind. The signal is noted and acted on once the command
// has cleaned up.

namespace zarn::cli {

// Installs the handlers that note the signals.
void DeferInterrupts();

// Ends the process by the noted signal, if any; otherwise returns `status`.
int FinishInterrupts(int status);

} // namespace zarn::cli
