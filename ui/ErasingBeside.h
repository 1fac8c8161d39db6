#pragma once
// A secure erase run beside the window: forcing a large file's 0xFF bytes to
// a disk can take seconds, during which the window stays drawn (no user input
// is dispatched). What the erase reports is shown afterwards, in order, on the
// window's thread.

#include <string>

#include "transfer/StepHost.h"

namespace zarn::ui {

// Erases `name` on a thread of its own, keeping the window drawn meanwhile;
// then shows the erase's reports through `host`. Returns what EraseFile returns.
bool EraseBesideTheWindow(StepHost& host, const std::string& name);

} // namespace zarn::ui
