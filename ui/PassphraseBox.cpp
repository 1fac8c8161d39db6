/*
 * Asks for a passphrase in a masked field, through an installed routine or else a Qt input dialog.
 * A stop request is checked first and gives the same empty optional as Cancel, so callers handle
 * both alike.
 */
#include "ui/PassphraseBox.h"

#include <QByteArray>
#include <QInputDialog>
#include <QLineEdit>

#include "platform/Interrupt.h"
#include "platform/Translation.h"

namespace zarn::ui {
namespace {

std::optional<std::string> MaskedInputBox(QWidget* owner, const std::string& prompt, const std::string& caption)
{
    QInputDialog box(owner);
    box.setWindowTitle(QString::fromStdString(caption));
    box.setLabelText(QString::fromStdString(prompt));
    box.setInputMode(QInputDialog::TextInput);
    box.setTextEchoMode(QLineEdit::Password);
    box.setOkButtonText(QString::fromUtf8(platform::Translate("OK")));
    box.setCancelButtonText(QString::fromUtf8(platform::Translate("Cancel")));
    box.setModal(true);
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    QByteArray bytes = box.textValue().toUtf8();
    // Built from pointer and length, so the text is taken whole. An accepted but empty field
    // returns an empty string, which differs from the empty optional of a cancelled box.
    std::string typed(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // Overwrites this UTF-8 buffer before it is released; the returned string remains with the
    // caller.
    bytes.fill('\0');
    box.setTextValue(QString());
    return typed;
}

PassphraseBoxRoutine& Routine()
{
    static PassphraseBoxRoutine routine;
    return routine;
}

} // namespace

std::optional<std::string> AskPassphraseAgain(QWidget* owner, const std::string& prompt, const std::string& caption)
{
    if (platform::StopRequested())
        return std::nullopt;
    return Routine() ? Routine()(owner, prompt, caption) : MaskedInputBox(owner, prompt, caption);
}

PassphraseBoxRoutine SetPassphraseBoxRoutine(PassphraseBoxRoutine routine)
{
    // Hands the earlier routine back by move, leaving the slot free for the new one.
    PassphraseBoxRoutine previous = std::move(Routine());
    Routine() = std::move(routine);
    return previous;
}

} // namespace zarn::ui
