#pragma once
// The running process: its arguments, its processors, who may read its memory.

#include <string>
#include <vector>

namespace zarn::platform {

// The program's arguments after its name, as UTF-8.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Keeps core dumps and debuggers of the same user from reading passphrases
// and plaintext out of the process.
void KeepMemoryPrivate();

// The standard input and outputs carry bytes unchanged (no line-end
// translation) and a console shows UTF-8 and takes the terminal's control
// sequences; nothing to do on POSIX.
void UseStandardStreamsAsBytes();

// The processors this process may run on, fewer than those online under
// taskset or a container's CPU set; at least 1.
unsigned ProcessorsAllowed();

} // namespace zarn::platform
