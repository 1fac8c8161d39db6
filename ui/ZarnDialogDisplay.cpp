// Selection and display: what the dialog shows about the chosen files.

#include "ui/ZarnDialog.h"

#include "pipeline/DialogItems.h"
#include "pipeline/HexDump.h"
#include "platform/Files.h"
#include "resources/StringTable.h"
#include "ui/WindowStyles.h"

namespace zarn {

void ZarnDialog::SetItemTextFromResource(int item, std::uint16_t stringId) { SetItemText(item, StringText(stringId)); }

void ZarnDialog::SourceChosen(const std::string&) {}

void ZarnDialog::DestinationChosen(const std::string&) {}

void ZarnDialog::UpdateButtons()
{
    const std::string source = ItemText(item::SourceName);
    const bool destinationExists = platform::FileExists(ItemText(item::DestinationName));
    EnableItem(item::DestinationClipboard, destinationExists);
    EnableItem(item::SourceClipboard, source.empty());
    EnableItem(item::KillSource, platform::FileExists(source));
    EnableItem(item::KillDestination, destinationExists);
}

void ZarnDialog::ResetFields()
{
    for (int id : {item::FileType, item::AlwaysEmpty, item::Outcome, item::EncodingDate, item::SourceName,
                   item::DestinationName, item::Message})
        SetItemText(id, "");
    SetItemTextFromResource(item::SourceSize, 3007);
    SetItemTextFromResource(item::DestinationSize, 3007);
    SetItemTextFromResource(item::Message, 1001);
    SetItemTextFromResource(item::MessageLabel, 3008);
    SetItemTextFromResource(item::PassphraseLabel, 3009);
    UuencodeCheck.SetState(0);
    CompressCheck.SetState(1);
    SourceDump.Clear();
    DestinationDump.Clear();
    UpdateButtons();
}

void ZarnDialog::HexDump(const std::string& name, ui::ListBox& box)
{
    box.Clear();
    for (const std::string& line : HexDumpLines(name, ui::ListBox::Capacity))
        if (box.Append(line) < 0)
            break;
}

void ZarnDialog::EditFocusLost(int id, int code)
{
    if (code == ui::EN_KILLFOCUS && id == item::SourceName) {
        SourceChosen(ItemText(item::SourceName));
        return;
    }
    if (code == ui::EN_KILLFOCUS && id == item::DestinationName) {
        DestinationChosen(ItemText(item::DestinationName));
        return;
    }
    ui::Dialog::Command(id, code);
}

void ZarnDialog::BrowseSource() {}

void ZarnDialog::BrowseDestination() {}

} // namespace zarn
