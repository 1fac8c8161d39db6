#include "ui/MessageBoxes.h"

#include <QPushButton>

#include "engine/MessageBox.h"

namespace zarn::ui {
namespace {

MessageBoxRoutine& Routine()
{
    static MessageBoxRoutine routine;
    return routine;
}

} // namespace

MessageBoxLayout LayoutOf(unsigned flags)
{
    MessageBoxLayout layout;
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
        layout.buttons = {QMessageBox::Ok, QMessageBox::Cancel};
        layout.escapeButton = QMessageBox::Cancel;
        break;
    case MB_YESNO:
        // No cancel button: Esc answers No, the safe answer of every question asked.
        layout.buttons = {QMessageBox::Yes, QMessageBox::No};
        layout.escapeButton = QMessageBox::No;
        break;
    default:
        layout.buttons = {QMessageBox::Ok};
        layout.escapeButton = QMessageBox::Ok;
        break;
    }
    std::size_t index = (flags & MB_DEFMASK) == MB_DEFBUTTON2 ? 1 : 0;
    layout.defaultButton = layout.buttons[index < layout.buttons.size() ? index : 0];
    switch (flags & MB_ICONMASK) {
    case MB_ICONHAND: layout.icon = QMessageBox::Critical; break;
    case MB_ICONQUESTION: layout.icon = QMessageBox::Question; break;
    case MB_ICONEXCLAMATION: layout.icon = QMessageBox::Warning; break;
    case MB_ICONASTERISK: layout.icon = QMessageBox::Information; break;
    default: layout.icon = QMessageBox::NoIcon; break;
    }
    return layout;
}

int ResultCodeOf(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return IDOK;
    }
}

int StyledMessageBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned flags)
{
    MessageBoxLayout layout = LayoutOf(flags);
    QMessageBox box(owner);
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(text));
    box.setWindowTitle(QString::fromStdString(caption));
    box.setIcon(layout.icon);
    for (auto button : layout.buttons)
        box.addButton(button);
    box.setDefaultButton(layout.defaultButton);
    box.setEscapeButton(box.button(layout.escapeButton));
    box.exec();
    auto* clicked = box.clickedButton();
    auto pressed = clicked ? box.standardButton(clicked) : layout.escapeButton;
    return ResultCodeOf(pressed);
}

int ShowMessageBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned flags)
{
    MessageBoxRoutine& routine = Routine();
    return routine ? routine(owner, text, caption, flags) : StyledMessageBox(owner, text, caption, flags);
}

MessageBoxRoutine SetMessageBoxRoutine(MessageBoxRoutine routine)
{
    MessageBoxRoutine previous = std::move(Routine());
    Routine() = std::move(routine);
    return previous;
}

} // namespace zarn::ui
