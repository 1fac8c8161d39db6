/*
 * Holds what encoding and decoding runs have in common: the uudecoding before their other steps,
 * the erasing of temporaries already read, and the close of the run. Both call UuDecodeFirst to
 * learn which file the steps start from, hand used temporaries to EraseRead, and leave through
 * EndRun whether they succeeded or not.
 */
#include "app/ZarnOperations.h"

#include "transfer/CopyErase.h"
#include "transfer/Failure.h"
#include "transfer/SilentHost.h"
#include "app/DialogItems.h"
#include "transfer/PipelineTexts.h"
#include "platform/Interrupt.h"

namespace zarn {

void ZarnOperations::EraseRead(const std::string& temp)
{
    // The entry keeps its own copy of the name and reports to a SilentHost instead of this object.
    erasing_.emplace_back([temp] {
        SilentHost unshown;
        (void)zarn::EraseFile(unshown, temp);
    });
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
    case -3:  // the failure is already shown
        return false;
    default:
        // Any other result lets the run go on with `current` unchanged, which the callers have set
        // to the source.
        return true;
    }
}

TransferOutcome ZarnOperations::EndRun(bool done, const std::string& destination,
                                       std::span<const std::string> temps)
{
    // Emptied before the loop below goes through the same names again.
    erasing_.clear();
    if (done)
        DestinationChosen(destination);
    for (const auto& temp : temps)
        EraseFile(temp);
    // A stop the user asked for is no failure.
    SetItemTextFromResource(item::Outcome, done                        ? SuccessfulOutcome
                                           : platform::StopRequested() ? StoppedOutcome
                                                                       : FailedOutcome);
    if (done)
        UpdateButtons();
    // `done` is tested first, so a run that completed counts as successful even if a stop was
    // requested meanwhile.
    return done ? TransferOutcome::Successful
                : platform::StopRequested() ? TransferOutcome::Interrupted : TransferOutcome::Failed;
}

} // namespace zarn
