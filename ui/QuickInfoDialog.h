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

    // The table's cells by row, as the template names them; a row's cells
    // share its top, and each row begins below the tallest cell above it.
    static constexpr const char* TableRows[3][3] = {
        {"to save space", "weak, not for secrets", "to transfer files by electronic mail "},
        {"to save time", "to prevent accidental information disclosure",
         "to transfer files via channels that are not 8-bit \"clean\""},
        {"to save transmission costs", nullptr, nullptr},
    };

protected:
    void SetupWindow() override;

private:
    void LineUpTable();
};

} // namespace zarn
