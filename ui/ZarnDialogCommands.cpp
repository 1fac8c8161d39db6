// The commands that act on files: perform, kill source, kill destination, reset.

#include "ui/ZarnDialog.h"

namespace zarn {

void ZarnDialog::Perform() {}

void ZarnDialog::KillSource() {}

void ZarnDialog::KillDestination() {}

void ZarnDialog::ResetCommand() {}

} // namespace zarn
