// The progress box of the running step, and the window drawn between steps.

#include "ui/ZarnDialog.h"

#include "ui/ErasingBeside.h"
#include "ui/ProgressDialog.h"

namespace zarn {

void ZarnDialog::OpenProgress(std::uint16_t stringId)
{
    ActiveProgress.reset();
    ActiveProgress = std::make_unique<ProgressDialog>(*this);
    // A box whose window cannot be made stays unseen; the step runs on.
    ActiveProgress->Open(LoadString(stringId));
}

void ZarnDialog::CloseProgress()
{
    if (!ActiveProgress)
        return;
    // Seen before the box goes, which may leave no window active for a moment.
    watchedAtEnd_ = Watched();
    ActiveProgress.reset();
    // The dialog redraws where the box was.
    KeepDrawn();
}

void ZarnDialog::SetTotal(std::int64_t amount)
{
    if (!ActiveProgress)
        return;
    ActiveProgress->Bar().SetTotal(amount);
    ActiveProgress->KeepDrawnNowAndThen();
}

void ZarnDialog::SetPosition(std::int64_t amount)
{
    if (!ActiveProgress)
        return;
    ActiveProgress->Bar().SetPosition(amount);
    ActiveProgress->KeepDrawnNowAndThen();
}

bool ZarnDialog::EraseFile(const std::string& name)
{
    // Erasing forces every byte to storage: it runs beside the window, which stays drawn.
    return ui::EraseBesideTheWindow(*this, name, this);
}

} // namespace zarn
