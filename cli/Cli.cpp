/*
 * Turns an argument list into one command run and its exit status. The arguments are parsed first,
 * then the files named by options are checked, then leftovers are erased, and only then does the
 * switch hand over to the command. A usage error found on the way is printed and ends with
 * ExitUsage. Help and version skip both the file check and the erasing.
 */
#include "cli/Cli.h"

#include <ostream>

#include "cli/Commands.h"
#include "cli/Options.h"
#include "cli/DisplayText.h"
#include "cli/Keys.h"
#include "cli/OptionFiles.h"
#include "platform/Translation.h"
#include "transfer/Leftovers.h"
#include "transfer/Clock.h"

namespace zarn::cli {

int RunCli(const std::vector<std::string>& args, Console& console)
{
    ParsedArguments parsed = ParseArguments(args, console.inIsTerminal);
    if (!parsed.error.empty()) {
        console.err << "zarn-cli: " << platform::Translate(parsed.error) << '\n'
                    << platform::Translate("Try 'zarn-cli --help'.") << '\n' << std::flush;
        return ExitUsage;
    }
    const Options& o = parsed.options;
    if (o.command != Command::Help && o.command != Command::Version) {
        if (const std::string error = UnreadableOptionFile(o); !error.empty()) {
            console.err << "zarn-cli: " << DisplayText(platform::Translate(error)) << '\n'
                        << platform::Translate("Try 'zarn-cli --help'.") << '\n' << std::flush;
            return ExitUsage;
        }
    }
    SeedFromClock();
    if (o.command != Command::Help && o.command != Command::Version)
        EraseLeftovers();
    switch (o.command) {
    case Command::Help:
        console.out << UsageText() << std::flush;
        return ExitDone;
    case Command::Version:
        console.out << "zarn-cli " ZARN_VERSION "\n" << std::flush;
        return ExitDone;
    case Command::Encode:
    case Command::Decode:
    case Command::Test: {
        // The parsed options are const here, so the recipients are resolved into a copy, which
        // RunSources then reads. The other commands get the options as they were parsed.
        Options keyed = o;
        if (const std::string error = ResolveRecipients(keyed, console); !error.empty()) {
            console.err << "zarn-cli: " << platform::Translate(error) << '\n'
                        << platform::Translate("Try 'zarn-cli --help'.") << '\n' << std::flush;
            return ExitUsage;
        }
        return RunSources(keyed, console);
    }
    case Command::Info:
        return RunInfo(o, console);
    case Command::Dump:
        return RunDump(o, console);
    case Command::Erase:
        return RunErase(o, console);
    case Command::Keygen:
        return RunKeygen(o, console);
    case Command::Pubkey:
        return RunPubkey(o, console);
    }
    // Reached only by a command value that has no case above; without a default, a compiler can
    // warn about an enumerator left out.
    return ExitUsage;
}

} // namespace zarn::cli
