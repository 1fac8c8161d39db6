// The commands that act on files: perform, kill source, kill destination, reset.

#include "ui/ZarnDialog.h"


#include "engine/MessageBox.h"
#include "engine/Reports.h"
#include "pipeline/DialogItems.h"
#include "pipeline/DialogTexts.h"
#include "pipeline/Names.h"
#include "platform/Files.h"

namespace zarn {
void ZarnDialog::Perform()
{
    const std::string source = ItemText(item::SourceName);
    const std::string destination = ItemText(item::DestinationName);
    auto refuse = [this](std::uint16_t text, std::uint16_t caption) {
        MessageBox(LoadString(text), LoadString(caption), MB_OK | MB_ICONHAND);
    };
    if (source.empty())
        return refuse(NoSourceText, OopsCaption);
    if (destination.empty())
        return refuse(NoDestinationText, OopsCaption);
    // A destination that is the source under another name: the final copy would truncate what it reads.
    if (source == destination || SameFile(source, destination))
        return refuse(SameNamesText, OopsCaption);
    if (!platform::FileExists(source))
        return refuse(SourceMissingText, OperationFailedText);
    // Consent covers a destination that exists now; without it the final step never replaces one.
    OverwriteConsent = false;
    if (platform::FileExists(destination)) {
        if (MessageBox(LoadString(OverwriteQuestion), LoadString(OverwriteCaption),
                       MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDOK)
            return;
        OverwriteConsent = true;
    }
    // The decision is that of the last analysis of the source.
    if (SourceHasHeader)
        DecodeSource();
    else
        EncodeSource();
}

void ZarnDialog::KillSource()
{
    const std::string source = ItemText(item::SourceName);
    const std::string destination = ItemText(item::DestinationName);
    if (MessageBox(FormatText(LoadString(EraseQuestion), source), LoadString(EraseCaption),
                   MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    EraseFile(source);
    SetItemTextFromResource(item::FileType, ErasedText);
    if (source == destination) {
        DestinationDump.Clear();
        SetItemTextFromResource(item::DestinationSize, NoSizeText);
    }
    SetItemTextFromResource(item::SourceSize, NoSizeText);
    SourceDump.Clear();
    UpdateButtons();
}

void ZarnDialog::KillDestination()
{
    const std::string source = ItemText(item::SourceName);
    const std::string destination = ItemText(item::DestinationName);
    if (MessageBox(FormatText(LoadString(EraseQuestion), destination), LoadString(EraseCaption),
                   MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    EraseFile(destination);
    SetItemTextFromResource(item::FileType, ErasedText);
    if (source == destination) {
        SourceDump.Clear();
        SetItemTextFromResource(item::SourceSize, NoSizeText);
    }
    SetItemTextFromResource(item::DestinationSize, NoSizeText);
    DestinationDump.Clear();
    UpdateButtons();
}

void ZarnDialog::ResetCommand()
{
    PassphraseEdit.SetText("");
    ResetFields();
}

} // namespace zarn
