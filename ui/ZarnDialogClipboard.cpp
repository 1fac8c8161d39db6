// Clipboard transfer: the clipboard's text as the source, the destination to the clipboard.

#include "ui/ZarnDialog.h"

namespace zarn {

void ZarnDialog::SourceFromClipboard() {}

void ZarnDialog::DestinationToClipboard() {}

} // namespace zarn
