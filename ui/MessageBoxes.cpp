/*
 * Turns Windows message box flags into a Qt message box and the pressed button back into a Windows
 * result code. LayoutOf decides buttons, default, escape and safe answer in one place, and both
 * the shown box and the stop-request path use it. ShowMessageBox checks for a stop request first,
 * then calls the installed routine or, when there is none, StyledMessageBox.
 */
#include "ui/MessageBoxes.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

#include "transfer/MessageBox.h"
#include "platform/Interrupt.h"
#include "platform/Translation.h"

namespace zarn::ui {
namespace {

MessageBoxRoutine& Routine()
{
    // Built on first use; while it is empty, StyledMessageBox is used.
    static MessageBoxRoutine routine;
    return routine;
}

} // namespace

MessageBoxLayout LayoutOf(unsigned flags)
{
    MessageBoxLayout layout;
    // The flags pack button set, default button and icon into separate bit fields, so each is
    // masked out before it is compared.
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
        layout.buttons = {QMessageBox::Ok, QMessageBox::Cancel};
        layout.escapeButton = QMessageBox::Cancel;
        layout.safeButton = QMessageBox::Cancel;
        break;
    case MB_YESNO:
        // A question answered only by Yes or No: Esc and the close box do nothing.
        layout.buttons = {QMessageBox::Yes, QMessageBox::No};
        layout.escapeButton = QMessageBox::NoButton;
        layout.safeButton = QMessageBox::No;
        break;
    // Any other button set also lands here and gets a single Ok button.
    default:
        layout.buttons = {QMessageBox::Ok};
        layout.escapeButton = QMessageBox::Ok;
        layout.safeButton = QMessageBox::Ok;
        break;
    }
    // MB_YESNO with MB_DEFBUTTON2 gives index 1 and so No. With a lone Ok button index 1 is out of
    // range, and the next line falls back to 0.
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
    // Ok and anything unlisted, NoButton included, come back as IDOK.
    default: return IDOK;
    }
}

namespace {

// The buttons' texts, as the catalogue knows them.
const char* ButtonText(QMessageBox::StandardButton button)
{
    // N_ only marks the texts for the catalogue; the translation happens where the buttons are
    // added, in the language then in use.
    switch (button) {
    case QMessageBox::Yes: return N_("&Yes");
    case QMessageBox::No: return N_("&No");
    case QMessageBox::Cancel: return N_("Cancel");
    default: return N_("OK");
    }
}

// A box without an escape button ignores Esc and the close box; Qt would
// otherwise pick the No button for them.
class QuestionBox : public QMessageBox {
public:
    QuestionBox(QWidget* owner, bool escapes) : QMessageBox(owner), escapes_(escapes) {}

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Swallows only a plain Esc; other keys, such as Enter or the button shortcuts, still
        // reach Qt.
        if (!escapes_ && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
            return;
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override
    {
        if (!escapes_) {
            // An ignored close event leaves the box open, so the question stays until a button is
            // pressed.
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }

private:
    bool escapes_;
};

} // namespace

int StyledMessageBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned flags)
{
    MessageBoxLayout layout = LayoutOf(flags);
    QuestionBox box(owner, layout.escapeButton != QMessageBox::NoButton);
    // Texts can contain file names, so characters that look like markup must appear as typed.
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(text));
    box.setWindowTitle(QString::fromStdString(caption));
    box.setIcon(layout.icon);
    for (auto button : layout.buttons)
        box.addButton(button)->setText(QString::fromUtf8(platform::Translate(ButtonText(button))));
    box.setDefaultButton(layout.defaultButton);
    // Names the button for Esc explicitly instead of leaving Qt to guess it from the button roles.
    if (layout.escapeButton != QMessageBox::NoButton)
        box.setEscapeButton(box.button(layout.escapeButton));
    box.exec();
    // A box closed by a stop request answers as its safe button.
    auto* clicked = platform::StopRequested() ? nullptr : box.clickedButton();
    // A null `clicked` covers both a stop request and a box that ended without a button: a Yes/No
    // question then yields No, hence IDNO.
    auto pressed = clicked ? box.standardButton(clicked) : layout.safeButton;
    return ResultCodeOf(pressed);
}

int ShowMessageBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned flags)
{
    // Once the program is asked to stop, no question is put.
    if (platform::StopRequested())
        return ResultCodeOf(LayoutOf(flags).safeButton);
    // Reached only when no stop is requested, so an installed routine is not asked during a stop
    // either.
    MessageBoxRoutine& routine = Routine();
    return routine ? routine(owner, text, caption, flags) : StyledMessageBox(owner, text, caption, flags);
}

MessageBoxRoutine SetMessageBoxRoutine(MessageBoxRoutine routine)
{
    // Taken out before the replacement, so a test can put the earlier routine back when it ends.
    MessageBoxRoutine previous = std::move(Routine());
    Routine() = std::move(routine);
    return previous;
}

} // namespace zarn::ui
