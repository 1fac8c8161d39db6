// The Quick Info dialog, opened by "&About".

#include "ui/ZarnDialog.h"

namespace zarn {

void ZarnDialog::ShowQuickInfo() {}

} // namespace zarn
