#pragma once
// The terminal: a secret typed without echo, and the width of a line.

#include <cstddef>
#include <optional>
#include <string>

namespace zarn::platform {

// Shows `prompt` on the controlling terminal and reads one line typed there
// without echo, its line end removed; nothing when there is no terminal, the
// input ended or a stop was requested. A job-control stop meanwhile leaves the
// terminal as it was and asks again once continued. Every copy made is wiped.
std::optional<std::string> ReadSecretLine(const std::string& prompt);

// The columns of the terminal behind `fd`, or 80 when it tells none.
std::size_t TerminalWidth(int fd);

// From the first call on, notes every change of the terminal's size.
void WatchTerminalSize();
// True once after each change noted.
bool TerminalResized();

} // namespace zarn::platform
