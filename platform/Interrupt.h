#pragma once
// A request to stop the running operation, made from a signal handler or
// another thread. Steps check it at every chunk and end as a failure, without
// a report of their own; the front end then cleans up and ends.

#include <cstddef>

namespace zarn::platform {

// Signal numbers, as a status of 128+N reports them.
inline constexpr int HangUpSignal = 1;
inline constexpr int InterruptSignal = 2;
inline constexpr int BrokenPipeSignal = 13;
inline constexpr int TerminateSignal = 15;

// Calls `noted` for each interrupt, termination or hang-up (on a console: a
// Ctrl-C, Ctrl-Break or its close); a call waiting for input then gives up
// instead of going on. `noted` does only what a signal handler may. A closed
// pipe on standard output becomes a failed write instead of ending the process.
void CatchStopSignals(void (*noted)(int signal));
// Writes `text` to standard error; safe inside `noted`.
void WriteNotice(const char* text, std::size_t size);

// Records signal `signal` (any value above 0); async-signal-safe.
void RequestStop(int signal);
// True once a stop was requested.
bool StopRequested();
// The signal recorded, or 0.
int StopSignal();
// True once a stop was requested by a signal (not by the user's choice): the
// run is to end at once, with no time for a secure erase of sealed temporaries.
bool StopBySignal();
// Forgets the request (tests).
void ClearStop();
// Ends the process by `signal` with its default action, as if it had not been
// caught, after removing the private directories (exit handlers do not run).
[[noreturn]] void EndBySignal(int signal);

// Reads up to `count` bytes from descriptor `fd`, waiting for them in short
// spells so that a stop requested from any thread ends the wait: the count
// read, 0 at the end of the input or once a stop was requested, -1 on failure.
long ReadUnlessStopped(int fd, void* buffer, unsigned long count);

} // namespace zarn::platform
