#pragma once
// The About dialog on "ABOUT": the program's name and the version it was built as; button 1 closes it.

#include "ui/Dialog.h"

namespace zarn {

class AboutDialog : public ui::Dialog {
public:
    static constexpr int VersionItem = 110;

    explicit AboutDialog(ui::Dialog* parent);

protected:
    // Puts the build's version into the version line.
    void SetupWindow() override;
};

} // namespace zarn
