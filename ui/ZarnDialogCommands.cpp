// The commands that act on files: perform, kill source, kill destination, reset.

#include "ui/ZarnDialog.h"

#include <filesystem>
#include <optional>

#include <QApplication>
#include <QDialog>

#include "codec/Encryption.h"
#include "transfer/MessageBox.h"
#include "transfer/Reports.h"
#include "app/DialogItems.h"
#include "transfer/DestinationChecks.h"
#include "transfer/DialogTexts.h"
#include "transfer/Names.h"
#include "platform/Files.h"
#include "ui/DesktopNotices.h"
#include "ui/DialogRequest.h"
#include "ui/PassphraseBox.h"
#include "ui/ProgressDialog.h"
#include "platform/Interrupt.h"
#include "platform/Translation.h"

namespace zarn {
namespace {

// The stop the user asked for; no signal has this number.
constexpr int StopByUser = 0x10000;

} // namespace

void ZarnDialog::AskToStop()
{
    // One question at a time, and none once a stop is under way.
    if (askingToStop_ || !IsBusy() || platform::StopRequested())
        return;
    askingToStop_ = true;
    const int answer = MessageBox(platform::Translate("Stop the running operation? The new file is erased and an "
                                                      "existing destination stays as it was."),
                                  platform::Translate("Stop operation"), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    askingToStop_ = false;
    if (answer == IDYES)
        platform::RequestStop(StopByUser);
}

void ZarnDialog::Command(int id, int code)
{
    EditFocusLost(id, code);
    // The stopped run has cleaned up; a stop from a signal stays and ends the program.
    if (platform::StopSignal() == StopByUser)
        platform::ClearStop();
}

void ZarnDialog::Perform()
{
    const std::string source = ItemText(item::SourceName);
    const std::string destination = ItemText(item::DestinationName);
    auto refuse = [this](std::uint16_t text, std::uint16_t caption) {
        MessageBox(LoadString(text), LoadString(caption), MB_OK | MB_ICONHAND);
    };
    if (source.empty())
        return refuse(NoSourceText, OopsCaption);
    if (const std::uint16_t refusal = DestinationRefusal(source, destination); refusal != 0)
        return refuse(refusal, OopsCaption);
    // A name that is taken counts as existing, whether or not it may be read.
    if (!platform::EntryExists(source))
        return refuse(SourceMissingText, OperationFailedText);
    if (!platform::FileExists(source))
        return ReportOpenReadError(source);
    if (!Source.hasHeader && !PassphraseAccepted())
        return;
    // Consent covers a destination that exists now; without it the final step never replaces one.
    OverwriteConsent = false;
    if (DestinationTakenBy(destination) != TakenBy::Nothing) {
        if (MessageBox(LoadString(OverwriteQuestion), LoadString(OverwriteCaption),
                       MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDOK)
            return;
        OverwriteConsent = true;
    }
    const auto started = std::chrono::steady_clock::now();
    watchedAtEnd_ = Watched();
    // The decision is that of the last analysis of the source.
    if (Source.hasHeader)
        DecodeSource(ui::DialogRequest(*this));
    else
        EncodeSource(ui::DialogRequest(*this));
    NoticeLongRun(started);
}

bool ZarnDialog::Watched() const
{
    const QWidget* active = QApplication::activeWindow();
    return active != nullptr && (active == Window() || (ActiveProgress && active == ActiveProgress->Window()));
}

void ZarnDialog::NoticeLongRun(std::chrono::steady_clock::time_point started)
{
    if (std::chrono::steady_clock::now() - started < NoticedRun || watchedAtEnd_ || Watched())
        return;
    const std::string name = std::filesystem::path(ItemText(item::DestinationName)).filename().string();
    ui::SendDesktopNotice(name + ": " + ItemText(item::Outcome));
}

bool ZarnDialog::PassphraseAccepted()
{
    std::string passphrase = ItemText(item::Passphrase);
    // A file to recipients takes no passphrase.
    if (passphrase.empty() || !ChosenRecipients.empty()) {
        WipeText(passphrase);
        return true;
    }
    bool accepted = true;
    if (CheckState(item::Encrypt) != 1) {
        // Scrambling takes no more than its limit, and a passphrase is never shortened.
        if (passphrase.size() > ScramblingPassphraseBytes) {
            MessageBox(LoadString(ScramblePassphraseTooLongText), LoadString(OopsCaption), MB_OK | MB_ICONHAND);
            accepted = false;
        }
    } else {
        // One typo in an encryption passphrase and the file can never be opened.
        std::optional<std::string> again =
            ui::AskPassphraseAgain(Window(), LoadString(RepeatPassphrasePrompt), LoadString(RepeatPassphraseCaption));
        accepted = again && *again == passphrase;
        if (again && !accepted)
            MessageBox(LoadString(PassphrasesDifferText), LoadString(OopsCaption), MB_OK | MB_ICONHAND);
        if (again)
            WipeText(*again);
    }
    WipeText(passphrase);
    return accepted;
}

void ZarnDialog::KillSource() { Kill(true); }

void ZarnDialog::KillDestination() { Kill(false); }

void ZarnDialog::Kill(bool sourceSide)
{
    const std::string source = ItemText(item::SourceName);
    const std::string destination = ItemText(item::DestinationName);
    const std::string& name = sourceSide ? source : destination;
    if (MessageBox(FormatText(LoadString(EraseQuestion), name), LoadString(EraseCaption),
                   MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    // Asked before the erase: afterwards the file is gone.
    const bool bothSides = source == destination || SameFile(source, destination);
    EraseFile(name);
    if (!platform::EntryExists(name))
        SetItemTextFromResource(item::FileType, ErasedText);
    ShowSide(sourceSide);
    if (bothSides)
        ShowSide(!sourceSide);
    UpdateButtons();
}

void ZarnDialog::ResetCommand()
{
    PassphraseEdit.SetText("");
    ResetFields();
}

} // namespace zarn
