// erase: the secure erase of the dialog's kill buttons, asking first unless -f.

#include "cli/Commands.h"

#include <ostream>

#include "cli/ConsoleHost.h"
#include "transfer/CopyErase.h"
#include "cli/DisplayText.h"
#include "cli/Signals.h"
#include "cli/Texts.h"
#include "transfer/Reports.h"
#include "transfer/DialogTexts.h"
#include "transfer/Names.h"
#include "platform/FileStatus.h"

namespace zarn::cli {
namespace {

bool IsYes(const std::optional<std::string>& answer) { return answer && cli::IsYes(*answer); }

} // namespace

int RunErase(const Options& o, Console& console)
{
    ConsoleHost host(console, false);
    int status = ExitDone;
    for (const std::string& operand : o.operands) {
        if (Interrupted())
            return ExitFailed;
        const std::string path = QualifyPath(operand);
        const platform::FileStatus entry = platform::EntryStatusOf(path);
        if (!entry.Exists()) {
            host.ReportOpenEraseError(operand);
            status = ExitFailed;
            continue;
        }
        // Only regular files: deleting a device or a link's name is no erase.
        if (!entry.IsRegular()) {
            host.Say(Tr("%s is not a regular file; only regular files are erased", {operand}));
            status = ExitFailed;
            continue;
        }
        if (!o.force) {
            const std::string question = FormatText(host.LoadString(EraseQuestion), operand);
            console.err << "zarn-cli: " << host.LoadString(EraseCaption) << ": " << DisplayText(question)
                        << " " << Tr("[y/N]") << " " << std::flush;
            if (!IsYes(console.ReadAnswer()))
                continue;
        }
        // A refusal or a failed overwrite is reported by the erase; a failed delete is not.
        if (!EraseFile(host, path)) {
            status = ExitFailed;
        } else if (platform::EntryExists(path)) {
            host.Say(Tr("%s is overwritten but could not be deleted", {operand}));
            status = ExitFailed;
        }
    }
    return status;
}

} // namespace zarn::cli
