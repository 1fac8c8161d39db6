#pragma once
// The run the main dialog's items ask for, handed down to the sequences.

#include "app/ZarnOperations.h"
#include "transfer/TransferRequest.h"

namespace zarn::ui {

// Names, passphrase, message and ticks as the items hold them now, the
// overwrite consent, and the header question asked through a box.
TransferRequest DialogRequest(ZarnOperations& dialog);

} // namespace zarn::ui
