#pragma once
// The program's message box: takes the Windows flags (buttons, icon, default
// button) and returns the Windows result code of the button pressed. The
// routine in use is replaceable, so tests can script the answers. Once a stop
// is requested every box answers Ok, Cancel or No at once.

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
    // Esc and the close box press this one; none for a Yes/No question.
    QMessageBox::StandardButton escapeButton = QMessageBox::NoButton;
    // The answer of a box closed by a stop request: Ok, Cancel or No.
    QMessageBox::StandardButton safeButton = QMessageBox::Ok;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};
MessageBoxLayout LayoutOf(unsigned flags);

// IDOK, IDCANCEL, IDYES or IDNO for a pressed button.
int ResultCodeOf(QMessageBox::StandardButton button);

// The box drawn in the dialog look, with plain texts.
int StyledMessageBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned flags);

} // namespace zarn::ui
