#pragma once
// The About dialog on "ABOUT": the program's name and version; button 1 closes it.

#include "ui/Dialog.h"

namespace zarn {

class AboutDialog : public ui::Dialog {
public:
    explicit AboutDialog(ui::Dialog* parent);
};

} // namespace zarn
