#include "app/ZarnOperations.h"

#include "codec/StringTable.h"
#include "transfer/CopyErase.h"
#include "transfer/Failure.h"
#include "transfer/MessageBox.h"
#include "app/DialogItems.h"
#include "transfer/PipelineTexts.h"
#include "platform/Interrupt.h"

namespace zarn {
namespace {

// Takes the reports of an erase that is tried again, and shown then, at the end of the run.
class UnshownReports final : public StepHost {
public:
    void OpenProgress(std::uint16_t) override {}
    void CloseProgress() override {}
    void SetTotal(std::int64_t) override {}
    void SetPosition(std::int64_t) override {}
    void ReportOpenReadError(const std::string&) override {}
    void ReportCreateError(const std::string&) override {}
    void ReportOpenEraseError(const std::string&) override {}
    void ReportReadError(const std::string&) override {}
    void ReportWriteError(const std::string&) override {}
    int MessageBox(const std::string&, const std::string&, unsigned) override { return IDOK; }
    std::string LoadString(std::uint16_t id) override { return StringText(id); }
};

} // namespace

void ZarnOperations::EraseRead(const std::string& temp)
{
    UnshownReports unshown;
    (void)zarn::EraseFile(unshown, temp);
}

bool ZarnOperations::UuDecodeFirst(const std::string& source, const std::string& temp, std::string& current)
{
    std::string beginLineName;
    switch (UuDecodeFile(source, temp, beginLineName, true)) {
    case 0:
        current = temp;
        return true;
    case -2:
        ShowFailure(*this, Failure::DamagedUuencode, source, temp);
        return false;
    case -3:  // the failure is shown already
        return false;
    default:
        return true;
    }
}

TransferOutcome ZarnOperations::EndRun(bool done, const std::string& destination,
                                       std::span<const std::string> temps)
{
    if (done)
        DestinationChosen(destination);
    for (const auto& temp : temps)
        EraseFile(temp);
    SetItemTextFromResource(item::Outcome, done ? SuccessfulOutcome : FailedOutcome);
    if (done)
        UpdateButtons();
    return done ? TransferOutcome::Successful
                : platform::StopRequested() ? TransferOutcome::Interrupted : TransferOutcome::Failed;
}

} // namespace zarn
