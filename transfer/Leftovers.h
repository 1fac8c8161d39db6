#pragma once
// What a run that was killed (SIGKILL, a power loss) left behind: its private
// directory with the temporaries, and the new file beside a destination it was
// writing. The next run of either front end erases them securely.

#include "transfer/StepHost.h"

namespace zarn {

// Erases the leftovers of this user's runs whose process is gone; failures go to `host`'s reports.
void EraseLeftovers(StepHost& host);

} // namespace zarn
