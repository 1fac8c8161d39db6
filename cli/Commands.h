#pragma once
// The commands of zarn-cli; each returns the exit status (0 done, 1 failed, 2 usage).

#include "cli/Console.h"
#include "cli/Options.h"

namespace zarn::cli {

inline constexpr int ExitDone = 0;
inline constexpr int ExitFailed = 1;
inline constexpr int ExitUsage = 2;

// encode and decode: one SOURCE to DEST, or every SOURCE into a folder.
int RunSources(const Options& options, Console& console);
int RunTransfer(const Options& options, Console& console);  // one SOURCE, one DEST
int RunInfo(const Options& options, Console& console);
int RunDump(const Options& options, Console& console);
int RunErase(const Options& options, Console& console);
int RunKeygen(const Options& options, Console& console);  // cli/Keys.cpp
int RunPubkey(const Options& options, Console& console);

} // namespace zarn::cli
