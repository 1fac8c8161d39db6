#pragma once
// The Quick Info dialog on "QUICK": one page on what the program does and how
// to use it. Its "&Who?" button (750) opens the About dialog on top of it.

#include "ui/Dialog.h"

namespace zarn {

class QuickInfoDialog : public ui::Dialog {
public:
    static constexpr int WhoButton = 750;

    explicit QuickInfoDialog(ui::Dialog* parent);

    // Runs the About dialog modally; this dialog stays open.
    void ShowAbout();
};

} // namespace zarn
