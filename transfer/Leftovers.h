#pragma once
// What a run that was killed (SIGKILL, a power loss) left behind: its private
// directory with the temporaries, and the new file beside a destination it was
// writing. The next run of either front end erases them securely, and only
// what provably is theirs (see platform/PrivateFolders.h). Silent: what it
// cannot clear is left alone.

namespace zarn {

void EraseLeftovers();

} // namespace zarn
