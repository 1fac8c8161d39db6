#pragma once
// The main dialog "ZARN": its controls, the host of every step and pipeline,
// and the handlers of its commands. The bodies are grouped by topic:
//   ZarnDialog.cpp           construction, command table, set-up, host services
//   ZarnDialogDisplay.cpp    selection and display of the chosen files
//   ZarnDialogCommands.cpp   perform, kill and reset
//   ZarnDialogProgress.cpp   the progress box
//   ZarnDialogClipboard.cpp  clipboard import and export
//   ZarnDialogInfo.cpp       the Quick Info dialog

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ZarnOperations.h"
#include "ui/Controls.h"
#include "ui/Dialog.h"

class QPushButton;

namespace zarn {

class ProgressDialog;

class ZarnDialog : public ui::Dialog, public ZarnOperations {
public:
    // Text limits including the terminator: names take the platform's path limit.
    static constexpr int NameLimit = 4096;
    // The passphrase field takes 1024 bytes, whatever is ticked; scrambling takes 30 of them.
    static constexpr int PassphraseLimit = 1025;
    static constexpr std::size_t ScramblingPassphraseBytes = 30;
    static constexpr int MessageLimit = 81;

    // A run this long that ends while the window is not active is told on the desktop.
    std::chrono::milliseconds NoticedRun {10'000};

    ZarnDialog();
    ~ZarnDialog() override;

    ui::Edit SourceEdit;
    ui::Edit DestinationEdit;
    ui::Edit PassphraseEdit;
    ui::Edit MessageEdit;
    ui::ListBox SourceDump;
    ui::ListBox DestinationDump;
    ui::CheckBox CompressCheck;
    ui::CheckBox UuencodeCheck;
    ui::CheckBox EncryptCheck;
    // The progress box while a step runs; none otherwise.
    std::unique_ptr<ProgressDialog> ActiveProgress;

    // Selection and display
    void SetItemTextFromResource(int item, std::uint16_t stringId) override;
    virtual void SourceChosen(const std::string& name);
    void DestinationChosen(const std::string& name) override;
    void UpdateButtons() override;
    virtual void ResetFields();
    // Fills `box` with the hex dump of a file, as far as the box takes lines.
    static void HexDump(const std::string& name, ui::ListBox& box);

    // StepHost: the progress box
    void OpenProgress(std::uint16_t stringId) override;
    void CloseProgress() override;
    void SetTotal(std::int64_t amount) override;
    void SetPosition(std::int64_t amount) override;

    // StepHost and pipeline services
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
    std::string ItemText(int item) override;
    int CheckState(int item) override;

    // Command handlers
    // Sees every command first: leaving a name field analyses or shows that
    // file; everything else goes on to the dispatch by id.
    void EditFocusLost(int id, int code);
    void BrowseSource();
    void BrowseDestination();
    void SourceFromClipboard();
    void DestinationToClipboard();
    void KillSource();
    void KillDestination();
    void Perform();
    // Refuses a scrambling passphrase over its limit, and has an encryption
    // passphrase typed a second time; true when the run may go on.
    bool PassphraseAccepted();
    void ShowQuickInfo();
    void ResetCommand();

    // The source to take once the dialog is up, as if typed and the field left.
    void StartWithSource(const std::string& name) { startSource_ = name; }
    // Puts `name` into name field `id` (source or destination) and leaves the
    // field, as a drop of that file on its half of the dialog does.
    void NameChosen(int id, const std::string& name);

    // Encodes to `keys` and, with "also to me", the own key (none: with the
    // passphrase); the dialog says how many.
    void ChooseRecipients(std::vector<PublicKey> keys);

    // Asks whether to stop the running operation; Yes stops it as a
    // termination signal does, after which the dialog takes commands again.
    void AskToStop() override;

    // Keeps the window drawn while a file is erased, as between steps.
    bool EraseFile(const std::string& name) override;

    // Securely erases the files that clipboard imports made; called when the dialog has ended.
    void EraseClipboardFiles();

protected:
    // PrepareDialog
    void SetupWindow() override;
    void Command(int id, int code) override;

private:
    // The files of this run's clipboard imports: sources while the dialog runs.
    std::vector<std::string> clipboardFiles_;
    std::string startSource_;
    bool askingToStop_ = false;
    // The destination the dialog proposed for a source whose texts are sealed.
    std::string sealedProposal_;

    // The button beside "strong encryption" that opens the recipients box.
    QPushButton* recipientsButton_ = nullptr;
    // The keys ticked in the box; the run's recipients are these and, with
    // "also to me", the user's own key.
    std::vector<PublicKey> picked_;
    std::optional<PublicKey> ownKey_;
    bool alsoToMe_ = true;
    void AddRecipientsButton();
    void ShowRecipientsBox();
    // The passphrase label says what the passphrase is for when encoding, and
    // the destination side how many recipients the file goes to.
    void ShowPassphrasePurpose();

    // Opens the sealed texts of the source with the passphrase typed: the
    // proposal (when still untouched), the message and the date follow them.
    void OpenSealedTexts();

    // Erases one side's file after the question; what is gone shows as erased,
    // what is still there (a failed erase, another link) is shown again, on
    // both sides when both name the same file.
    void Kill(bool sourceSide);
    // Shows the dump and size of one side's file again, or none when it is gone.
    void ShowSide(bool sourceSide);

    // Tells the desktop how a long run that began at `started` ended, unless
    // the dialog was watched as its last step ended, or is now.
    void NoticeLongRun(std::chrono::steady_clock::time_point started);
    // The dialog or its progress box is the active window.
    bool Watched() const;
    bool watchedAtEnd_ = true;

    // Binds the controls, sets the icon and the dump font, then ResetFields.
    void PrepareDialog();
};

} // namespace zarn
