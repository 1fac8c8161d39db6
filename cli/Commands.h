#pragma once
// The commands of zarn-cli; each returns the exit status (0 done, 1 failed, 2 usage).

#include "cli/Console.h"
#include "cli/Options.h"

namespace zarn::cli {

inline constexpr int ExitDone = 0;
inline constexpr int ExitFailed = 1;
inline constexpr int ExitUsage = 2;

// encode, decode and test: every SOURCE in turn, with one passphrase.
int RunSources(const Options& options, Console& console);
int RunInfo(const Options& options, Console& console);
int RunDump(const Options& options, Console& console);
int RunErase(const Options& options, Console& console);
int RunKeygen(const Options& options, Console& console);  // cli/Keys.cpp
int RunPubkey(const Options& options, Console& console);

} // namespace zarn::cli
