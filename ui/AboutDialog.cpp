#include "ui/AboutDialog.h"

namespace zarn {

AboutDialog::AboutDialog(ui::Dialog* parent) : ui::Dialog(parent, "ABOUT") {}

} // namespace zarn
