#include "ui/QuickInfoDialog.h"

#include "ui/AboutDialog.h"

namespace zarn {

QuickInfoDialog::QuickInfoDialog(ui::Dialog* parent) : ui::Dialog(parent, "QUICK")
{
    Respond(WhoButton, [this](int) { ShowAbout(); });
}

void QuickInfoDialog::ShowAbout()
{
    AboutDialog about(this);
    about.Execute();
}

} // namespace zarn
