// The Quick Info dialog, opened by "&About".

#include "ui/ZarnDialog.h"

#include "ui/QuickInfoDialog.h"

namespace zarn {

void ZarnDialog::ShowQuickInfo()
{
    QuickInfoDialog info(this);
    info.Execute();
}

} // namespace zarn
