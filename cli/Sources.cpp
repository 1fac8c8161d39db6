// encode, decode and test take sources as operands, the way gzip does: each
// source is its own run, a failure does not stop the others, and the
// passphrase is read once for all of them.

#include "cli/Commands.h"

#include <algorithm>
#include <ostream>

#include "cli/Batch.h"
#include "cli/ConsoleHost.h"
#include "cli/Signals.h"
#include "cli/StreamSource.h"
#include "cli/Texts.h"
#include "cli/Transfer.h"
#include "transfer/DialogTexts.h"
#include "platform/FileStatus.h"

namespace zarn::cli {
namespace {

// Some output goes to standard output.
bool ToStandardOutput(const Options& o)
{
    if (o.output)
        return *o.output == "-";
    return !o.outputDirectory && std::find(o.operands.begin(), o.operands.end(), "-") != o.operands.end();
}

// Encoded data other than uuencoded text (or a plain copy) is binary.
bool WritesBinary(const Options& o)
{
    return o.command == Command::Encode && !o.uuencode &&
           (o.compress || o.header || o.passphraseFrom != PassphraseFrom::None || !o.recipientKeys.empty());
}

// `zarn-cli encode a.txt b.zrn` in the old SOURCE DEST form: the second operand
// is no source, and the message says how an output is named.
bool SecondIsNoSource(const Options& o, ConsoleHost& host)
{
    if (o.command == Command::Test || o.output || o.outputDirectory || o.operands.size() != 2 ||
        o.operands[1] == "-")
        return false;
    const std::string& second = o.operands[1];
    const platform::FileStatus status = platform::StatusOf(second);
    if (!status.Exists()) {
        host.Say(second + ": " + host.LoadString(SourceMissingText) + " " +
                 Tr("Every operand is a SOURCE; -o %s names the output of %s.", {second, o.operands[0]}));
        return true;
    }
    if (status.IsDirectory()) {
        host.Say(second + ": " + Tr(DirectorySourceText) + " " +
                 Tr("Every operand is a SOURCE; -t %s writes the outputs into that folder.", {second}));
        return true;
    }
    if (status.IsDevice()) {
        host.Say(second + ": " + Tr("Source is a device.") + " " +
                 Tr("Every operand is a SOURCE; -o %s names the output of %s.", {second, o.operands[0]}));
        return true;
    }
    return false;
}

} // namespace

int RunSources(const Options& o, Console& console)
{
    ConsoleHost host(console, false);
    if (SecondIsNoSource(o, host))
        return ExitUsage;
    if (WritesBinary(o) && ToStandardOutput(o) && console.outIsTerminal && !o.force) {
        host.Say(Tr("encoded data is not written to a terminal; -u uuencodes it, -f writes it anyway"));
        return ExitFailed;
    }
    if (o.outputDirectory) {
        const platform::FileStatus status = platform::StatusOf(*o.outputDirectory);
        if (!status.Exists()) {
            host.Say(Tr("output directory '%s' cannot be used: %s",
                        {*o.outputDirectory, platform::ReasonText(status.reason)}));
            return ExitFailed;
        }
        if (!status.IsDirectory()) {
            host.Say(Tr("output directory '%s' is not a directory", {*o.outputDirectory}));
            return ExitFailed;
        }
    }
    Batch batch(o, console);
    int status = ExitDone;
    std::size_t done = 0;
    for (const std::string& operand : o.operands) {
        if (Interrupted() || PipeBroken())
            break;
        batch.remaining = o.operands.size() - done;
        status = std::max(status, RunTransfer(batch, operand));
        ++done;
    }
    // A passphrase or an identity that served no source is said to be unused.
    for (const std::string& shown : batch.unprotected) {
        if (!batch.passphraseUsed && o.passphraseFrom != PassphraseFrom::None)
            host.Warn(Tr("%s is neither scrambled nor encrypted: the passphrase is not used", {shown}));
        if (!batch.identitiesUsed && !o.identities.empty())
            host.Warn(Tr("%s is neither scrambled nor encrypted: the identity is not used", {shown}));
    }
    // Sources an interrupt kept from their turn fail the command.
    return done < o.operands.size() ? ExitFailed : status;
}

} // namespace zarn::cli
