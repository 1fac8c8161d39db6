#pragma once
// The program's message box: takes the Windows flags (buttons, icon, default
// button) and returns the Windows result code of the button pressed. The
// routine in use is replaceable, so tests can script the answers.

#include <functional>
#include <string>
#include <vector>

#include <QMessageBox>

class QWidget;

namespace zarn::ui {

using MessageBoxRoutine =
    std::function<int(QWidget* owner, const std::string& text, const std::string& caption, unsigned flags)>;

// Shows a box through the routine in use.
int ShowMessageBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned flags);

// Installs `routine` (empty: StyledMessageBox); returns the previous one.
MessageBoxRoutine SetMessageBoxRoutine(MessageBoxRoutine routine);

// The box's buttons in order, its default and its icon, from the flags.
struct MessageBoxLayout {
    std::vector<QMessageBox::StandardButton> buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QMessageBox::StandardButton escapeButton = QMessageBox::NoButton;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};
MessageBoxLayout LayoutOf(unsigned flags);

// IDOK, IDCANCEL, IDYES or IDNO for a pressed button.
int ResultCodeOf(QMessageBox::StandardButton button);

// The box drawn in the dialog look, with plain texts.
int StyledMessageBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned flags);

} // namespace zarn::ui
