// ZARN's start-up: the command line, the dialog look, the generator, the
// application object, then the main dialog, run modally; the program ends
// when it ends, after erasing the files its clipboard imports made.

#include <string>
#include <vector>

#include "platform/Process.h"
#include "platform/Translation.h"
#include "transfer/Leftovers.h"
#include "ui/CommandLine.h"
#include "ui/DialogLook.h"
#include "ui/TerminationSignals.h"
#include "ui/ZarnApp.h"
#include "ui/ZarnDialog.h"
#include "transfer/Clock.h"

int main(int argc, char** argv)
{
    zarn::platform::UseUserLanguage();
    const zarn::ui::StartRequest request =
        zarn::ui::ParseStartArguments(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    if (const int code = zarn::ui::AnswerStartRequest(request); code >= 0)
        return code;
    // No core dump and no other process of the user's may read passphrases from memory.
    zarn::platform::KeepMemoryPrivate();
    zarn::ui::UseDialogLook();
    zarn::SeedFromClock();
    {
        zarn::ZarnApp app(request.toolkitOptions);
        zarn::ZarnDialog dialog;
        zarn::EraseLeftovers();
        if (!request.file.empty())
            dialog.StartWithSource(zarn::ui::EnterFolderOf(request.file));
        zarn::ui::TerminationSignals termination(dialog);
        dialog.Execute();
        dialog.EraseClipboardFiles();
    }
    // A dialog ended by SIGTERM, SIGINT or SIGHUP ends by that signal, as zarn-cli does.
    return zarn::ui::FinishBySignal(0);
}
