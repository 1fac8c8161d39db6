// ZARN's start-up: the dialog look, the generator, the application object,
// then the main dialog, run modally; the program ends when it ends, after
// erasing the files its clipboard imports made.

#include "engine/Generator.h"
#include "engine/Leftovers.h"
#include "ui/DialogLook.h"
#include "ui/TerminationSignals.h"
#include "ui/ZarnApp.h"
#include "ui/ZarnDialog.h"

int main()
{
    zarn::ui::UseDialogLook();
    zarn::SeedFromClock();
    zarn::ZarnApp app;
    {
        zarn::ZarnDialog dialog;
        zarn::EraseLeftovers(dialog);
        zarn::ui::TerminationSignals termination(dialog);
        dialog.Execute();
        dialog.EraseClipboardFiles();
    }
    return 0;
}
