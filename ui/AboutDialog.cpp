/*
 * Once the dialog's controls exist, fills the version line's own text with the build's version.
 */
#include "ui/AboutDialog.h"

#include "transfer/Reports.h"

namespace zarn {

AboutDialog::AboutDialog(ui::Dialog* parent) : ui::Dialog(parent, "ABOUT") {}

void AboutDialog::SetupWindow()
{
    ui::Dialog::SetupWindow();
    SetItemText(VersionItem, FormatText(GetItemText(VersionItem), ZARN_VERSION));
}

} // namespace zarn
