#pragma once
// The whole of zarn-cli behind main(): arguments in, exit status out.

#include <string>
#include <vector>

#include "cli/Console.h"

namespace zarn::cli {

// Runs the command in `args` (the arguments after the program name) on `console`.
int RunCli(const std::vector<std::string>& args, Console& console);

} // namespace zarn::cli
