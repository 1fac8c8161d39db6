// Selection and display: what the dialog shows about the chosen files.

#include "ui/ZarnDialog.h"

#include <filesystem>

#include "app/DialogItems.h"
#include "transfer/DialogTexts.h"
#include "app/HexDump.h"
#include "transfer/Names.h"
#include "app/SourceDescription.h"
#include "app/StoredText.h"
#include "platform/Files.h"
#include "transfer/IdentityFile.h"
#include "transfer/SealedPeek.h"
#include "transfer/StringTable.h"
#include "ui/Accessibility.h"
#include "ui/FileBoxes.h"
#include "ui/WindowStyles.h"

namespace zarn {
namespace {

// The size of a file as an unsigned decimal, or "---" when it cannot be opened.
std::string SizeText(const std::string& name)
{
    platform::FileHandle file = platform::FileHandle::OpenRead(name);
    const std::int64_t size = file.IsOpen() ? file.SeekEnd() : -1;
    return size >= 0 ? std::to_string(size) : StringText(NoSizeText);
}

// A name from inside the source, reduced to its last component and shown as
// text; one that names nothing gives the source's name without its extension.
std::string NameFromFile(const std::string& stored, const std::string& qualifiedSource)
{
    return SafeFileName(StoredText(stored), std::filesystem::path(qualifiedSource).filename().string());
}

} // namespace

void ZarnDialog::SetItemTextFromResource(int item, std::uint16_t stringId)
{
    SetItemText(item, StringText(stringId));
    // An outcome ("Operation successful.", "file has been erased") is spoken as it appears.
    if (item == item::Outcome || item == item::FileType)
        ui::Announce(Item(item));
}

// Puts a new source on show and lets its contents steer the rest: a header sets the dialog up for
// decoding, a uuencoded text without one for plain uudecoding, and anything else for encoding.
// Each case also proposes a destination through DestinationChosen.
void ZarnDialog::SourceChosen(const std::string& name)
{
    // An emptied source field clears the destination and the recipients too, but ResetFields
    // leaves the passphrase as typed.
    if (name.empty()) {
        ResetFields();
        return;
    }
    const std::string qualified = QualifyPath(name);
    SourceEdit.SetText(qualified);
    UpdateButtons();
    HexDump(qualified, SourceDump);
    SetItemText(item::SourceSize, SizeText(qualified));
    SetItemText(item::Outcome, "");
    // Refreshes Source, which the branches below, ShowPassphrasePurpose and Perform all go by, so
    // it must come before them.
    ProbeSource(qualified);
    SetItemText(item::FileType, FileTypeLine(Source.hasHeader, Source.header, Source.uuencoded));

    // Forgets the previous source's proposal; otherwise leaving the passphrase field could try to
    // open sealed texts in a source that has none.
    sealedProposal_.clear();
    if (Source.hasHeader) {
        const std::string message = Source.header.MessageText();
        const bool sealed = HasSealedTexts(Source.header);
        if (sealed)
            MessageEdit.SetText(SealedWord);
        else if (message.empty())
            SetItemTextFromResource(item::Message, NoMessageText);
        else
            MessageEdit.SetText(StoredText(message));
        SetItemTextFromResource(item::PassphraseLabel, Source.header.ScramblingMethod == ToRecipients
                                                           ? IdentityPassphraseLabel
                                                           : UnscrambleLabel);
        SetItemTextFromResource(item::MessageLabel, MessageFromFileLabel);
        UuencodeCheck.Enable(false);
        CompressCheck.Enable(false);
        EncryptCheck.SetState(0);
        EncryptCheck.Enable(false);
        SetItemText(item::EncodingDate,
                    StringText(EncodedAtPrefix) + (sealed ? std::string(SealedWord) : EncodedAtText(Source.header)));
        // DestinationChosen writes the qualified path into the field. The proposal is therefore
        // read back from there, as OpenSealedTexts later compares it with the field to see whether
        // the user has changed it.
        DestinationChosen(NameFromFile(Source.header.SourceFileNameText(), qualified));
        if (sealed)
            sealedProposal_ = ItemText(item::DestinationName);
        // An identity without a passphrase opens the texts at once.
        if (sealed && Source.header.ScramblingMethod == ToRecipients && !IdentityNeedsPassphrase(IdentityFile))
            OpenSealedTexts();
        return;
    }

    SetItemTextFromResource(item::Message, NoMessageText);
    SetItemTextFromResource(item::MessageLabel, AddMessageLabel);
    UuencodeCheck.Enable(true);
    CompressCheck.Enable(true);
    EncryptCheck.Enable(true);
    // Emptied before ShowPassphrasePurpose, which then sees a difference and puts the number of
    // recipients back, if there are any.
    SetItemText(item::EncodingDate, "");
    ShowPassphrasePurpose();
    if (Source.uuencoded) {
        // Without a header the text is only uudecoded, under its begin line's name.
        DestinationChosen(NameFromFile(Source.beginLineName, qualified));
        CompressCheck.SetState(0);
        PassphraseEdit.SetText("");
    } else {
        DestinationChosen(ProposedDestination(qualified));
    }
}

void ZarnDialog::DestinationChosen(const std::string& name)
{
    const std::string qualified = QualifyPath(name);
    DestinationEdit.SetText(qualified);
    UpdateButtons();
    HexDump(qualified, DestinationDump);
    SetItemText(item::DestinationSize, SizeText(qualified));
}

void ZarnDialog::UpdateButtons()
{
    const std::string source = ItemText(item::SourceName);
    const bool destinationExists = platform::EntryExists(ItemText(item::DestinationName));
    EnableItem(item::DestinationClipboard, destinationExists);
    EnableItem(item::SourceClipboard, source.empty());
    // A folder is no file to erase.
    std::error_code error;
    // The error_code overload reports a failed check as no directory instead of throwing.
    EnableItem(item::KillSource, platform::EntryExists(source) && !std::filesystem::is_directory(source, error));
    EnableItem(item::KillDestination, destinationExists);
}

void ZarnDialog::ShowSide(bool sourceSide)
{
    // Works from the name in the field and refreshes dump and size alone; Source keeps its last
    // analysis.
    const std::string name = ItemText(sourceSide ? item::SourceName : item::DestinationName);
    ui::ListBox& dump = sourceSide ? SourceDump : DestinationDump;
    const int size = sourceSide ? item::SourceSize : item::DestinationSize;
    if (platform::EntryExists(name)) {
        HexDump(name, dump);
        SetItemText(size, SizeText(name));
    } else {
        dump.Clear();
        SetItemTextFromResource(size, NoSizeText);
    }
}

void ZarnDialog::ResetFields()
{
    for (int id : {item::FileType, item::AlwaysEmpty, item::Outcome, item::EncodingDate, item::SourceName,
                   item::DestinationName, item::Message})
        SetItemText(id, "");
    SetItemTextFromResource(item::SourceSize, NoSizeText);
    SetItemTextFromResource(item::DestinationSize, NoSizeText);
    SetItemTextFromResource(item::Message, NoMessageText);
    SetItemTextFromResource(item::MessageLabel, AddMessageLabel);
    UuencodeCheck.SetState(0);
    CompressCheck.SetState(1);
    EncryptCheck.SetState(0);
    // Has to follow the clearing of the source name and the encryption tick, because
    // ShowPassphrasePurpose reads both: with a name still there and a header in Source it would
    // keep the decoding label.
    ChooseRecipients({});
    SourceDump.Clear();
    DestinationDump.Clear();
    UpdateButtons();
}

void ZarnDialog::HexDump(const std::string& name, ui::ListBox& box)
{
    box.Clear();
    // Capacity limits the lines asked for, and a negative result from Append ends the fill early.
    for (const std::string& line : HexDumpLines(name, ui::ListBox::Capacity))
        if (box.Append(line) < 0)
            break;
}

// First stop for every command, called from Command. The two name fields, and the passphrase field
// while sealed texts are pending, are dealt with here and return; the rest goes on to the handlers
// registered in the constructor.
void ZarnDialog::EditFocusLost(int id, int code)
{
    if (code == ui::EN_KILLFOCUS && id == item::SourceName) {
        SourceChosen(ItemText(item::SourceName));
        // The analysis changed many controls: the field reached is spoken after them.
        ui::AnnounceFocus();
        return;
    }
    if (code == ui::EN_KILLFOCUS && id == item::DestinationName) {
        DestinationChosen(ItemText(item::DestinationName));
        ui::AnnounceFocus();
        return;
    }
    // A failed try leaves sealedProposal_ set, so leaving the field again with another passphrase
    // tries again; success clears it and ends this case.
    if (code == ui::EN_KILLFOCUS && id == item::Passphrase && !sealedProposal_.empty()) {
        OpenSealedTexts();
        return;
    }
    ui::Dialog::Command(id, code);
}

void ZarnDialog::OpenSealedTexts()
{
    const std::string source = ItemText(item::SourceName);
    std::string passphrase = ItemText(item::Passphrase);
    const bool toRecipients = Source.header.ScramblingMethod == ToRecipients;
    std::vector<KeyPair> identity(1);
    // An identity may be readable with an empty passphrase, so only ReadIdentity can decide there;
    // without recipients an empty passphrase ends the attempt.
    if (toRecipients ? ReadIdentity(IdentityFile, passphrase, identity[0]) != Failure::None
                     : passphrase.empty())
        return WipeText(passphrase);
    FileKeys keys;
    keys.passphrase = passphrase;
    if (toRecipients)
        keys.identities = identity;
    stream::Peeked peeked;
    const Failure fault = stream::PeekSealedFile(source, Source.uuencoded, keys, peeked);
    // Wiped before the result is looked at, so the returns below need not do it.
    WipeText(passphrase);
    // A failure is not reported here: the sealed word and the proposal stay as they are.
    if (fault != Failure::None || !peeked.sealed)
        return;
    const SealedMetadata& m = peeked.metadata;
    if (m.message.empty())
        SetItemTextFromResource(item::Message, NoMessageText);
    else
        MessageEdit.SetText(StoredText(m.message));
    ZarnHeader dated {};
    // The date goes in the upper 16 bits and the time in the lower: 0x5A21 and 0x6000 make
    // 0x5A216000. The header serves only to have EncodedAtText format it like an unsealed date.
    dated.SetEncodedAt(static_cast<std::uint32_t>(m.date) << 16 | m.time);
    SetItemText(item::EncodingDate, StringText(EncodedAtPrefix) + EncodedAtText(dated));
    // The user's own choice of destination stays.
    if (ItemText(item::DestinationName) == sealedProposal_)
        DestinationChosen(NameFromFile(m.name, source));
    sealedProposal_.clear();
}

void ZarnDialog::NameChosen(int id, const std::string& name)
{
    // A file dropped while the dialog takes no input changes nothing.
    if (!TakesInput())
        return;
    (id == item::SourceName ? SourceEdit : DestinationEdit).SetText(name);
    // Sends what leaving the field would send, so a dropped file or a start source takes the same
    // path through EditFocusLost as a typed name.
    Send(id, ui::EN_KILLFOCUS);
}

void ZarnDialog::BrowseSource()
{
    // A cancelled box yields no name and leaves the dialog as it was.
    if (auto chosen = ui::ChooseFile(Window(), ui::FileBoxKind::Open, StringText(SourceBoxTitle)))
        SourceChosen(*chosen);
}

void ZarnDialog::BrowseDestination()
{
    if (auto chosen = ui::ChooseFile(Window(), ui::FileBoxKind::Save, StringText(DestinationBoxTitle)))
        DestinationChosen(*chosen);
}

} // namespace zarn
