#pragma once
// A secure erase run beside the window: forcing a large file's 0xFF bytes to
// a disk can take seconds, during which the window stays drawn (no user input
// is dispatched) and, once it takes a while, a progress box shows how far it
// is. What the erase reports is shown afterwards, in order, on the window's
// thread.

#include <string>

#include "transfer/StepHost.h"

namespace zarn::ui {

class Dialog;

// Erases `name` on a thread of its own, keeping the window drawn meanwhile and
// showing the progress over `window` when there is one; then shows the erase's
// reports through `host`. Returns what EraseFile returns.
bool EraseBesideTheWindow(StepHost& host, const std::string& name, Dialog* window = nullptr);

} // namespace zarn::ui
