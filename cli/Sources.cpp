// encode and decode of one SOURCE, or of several into a folder, the way cp
// and mv take them: each source is its own run, and a failure does not stop
// the others.

#include "cli/Commands.h"

#include <filesystem>
#include <ostream>

#include "cli/ConsoleHost.h"
#include "cli/Signals.h"

namespace zarn::cli {
namespace {

// A run whose result goes to standard output.
bool ToStandardOutput(const Options& o)
{
    return o.operands.size() > 1 ? o.operands[1] == "-" : o.operands[0] == "-";
}

// Encoded data other than uuencoded text (or a plain copy) is binary.
bool WritesBinary(const Options& o)
{
    return o.command == Command::Encode && !o.uuencode &&
           (o.compress || o.header || o.passphraseFrom != PassphraseFrom::None || !o.recipientKeys.empty());
}

} // namespace

int RunSources(const Options& o, Console& console)
{
    if (!o.targetDirectory && o.operands.size() <= 2) {
        if (WritesBinary(o) && ToStandardOutput(o) && console.outIsTerminal && !o.force) {
            ConsoleHost(console, false).Say("encoded data is not written to a terminal; -u uuencodes it, "
                                            "-f writes it anyway");
            return ExitFailed;
        }
        return RunTransfer(o, console);
    }
    const std::string folder = o.targetDirectory ? *o.targetDirectory : o.operands.back();
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        ConsoleHost(console, false).Say("target '" + folder + "' is not a directory");
        return ExitFailed;
    }
    const std::size_t sources = o.targetDirectory ? o.operands.size() : o.operands.size() - 1;
    int status = ExitDone;
    for (std::size_t i = 0; i < sources && !Interrupted(); ++i) {
        Options one = o;
        one.targetDirectory.reset();
        one.operands = {o.operands[i], folder};
        if (RunTransfer(one, console) != ExitDone)
            status = ExitFailed;
    }
    return Interrupted() ? ExitFailed : status;
}

} // namespace zarn::cli
