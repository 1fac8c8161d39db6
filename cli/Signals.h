#pragma once
// An interrupt (SIGINT, SIGTERM, SIGHUP) does not cut an operation short: the
// running steps cannot be cancelled, and stopping between them would leave
// temporary files behind. The signal is noted; the command then drops the
// result it made (a new destination, the output not yet written), cleans up,
// and the process ends by the signal.

namespace zarn::cli {

// Installs the handlers that note the signals.
void DeferInterrupts();

// True once an interrupt was noted; a command then writes no new result.
bool Interrupted();

// Notes that standard output is a pipe whose reader has gone: the command
// stops quietly, cleans up, and the process ends by SIGPIPE, as filters do.
void NoteBrokenPipe();
bool PipeBroken();

// Notes that a result is in place: a signal that came too late to stop it
// ends a command that succeeded with status 0, not by the signal.
void NoteCompleted();

// Forgets what was noted (a stop, a broken pipe, a completed result), so a
// command run again in the same process starts as a new one would.
void ResetSignals();

// Notes that the stop came once a source's new output was in place and
// before its erase began: the source is kept, and the command ends with its
// status rather than by the signal, since an end by a signal means that no
// new output is in place.
void NoteStoppedWithOutputInPlace();

// Ends the process by the noted signal (SIGPIPE after a broken pipe), if any,
// unless the command completed with status 0 or its stop came with an output
// in place; otherwise returns `status`.
int FinishInterrupts(int status);

} // namespace zarn::cli
