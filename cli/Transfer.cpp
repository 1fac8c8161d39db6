// encode and decode: the checks of the dialog's perform command, then the
// pipelines with the command line in place of the dialog's fields.

#include "cli/Commands.h"

#include <filesystem>
#include <optional>
#include <sys/stat.h>

#include "cli/ConsoleHost.h"
#include "cli/Passphrase.h"
#include "cli/PrivateFile.h"
#include "cli/Signals.h"
#include "cli/SourceFile.h"
#include "engine/Reports.h"
#include "pipeline/Names.h"

namespace zarn::cli {
namespace {

constexpr std::uint16_t SameNamesText = 6504;
constexpr std::uint16_t OopsCaption = 6505;
constexpr std::uint16_t DestinationExistsCaption = 6503;

// Any directory entry, a dangling link included.
bool EntryExists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// The base name the result gets when no DEST names it.
std::string DefaultName(const ConsoleHost& host, bool decoding, const SourceFile& source)
{
    std::string fallback = source.FromStandardInput() ? std::string("stdin") : LastComponent(source.Path());
    if (!decoding)
        return LastComponent(ProposedDestination(source.Path()));
    // A name from inside the file, reduced to its last component.
    return SafeFileName(host.SourceHasHeader ? host.SourceHeader.SourceFileNameText() : host.BeginLineName,
                        fallback);
}

} // namespace

int RunTransfer(const Options& o, Console& console)
{
    ConsoleHost host(console, !o.quiet);
    const bool decoding = o.command == Command::Decode;
    const std::optional<std::string> destOperand =
        o.operands.size() > 1 ? std::optional<std::string>(o.operands[1]) : std::nullopt;

    SourceFile source;
    if (!source.Open(o.operands[0], console, host))
        return ExitFailed;
    const bool toStdout = destOperand ? *destOperand == "-" : source.FromStandardInput();

    const int boxesBefore = host.boxesShown;
    host.SourceHasHeader = host.ProbeSource(source.Path(), host.SourceHeader);
    if (host.boxesShown != boxesBefore)
        return ExitFailed;
    if (!decoding && host.SourceHasHeader) {
        host.Say(source.Shown() + " carries a ZARN header already; 'zarn-cli decode' decodes it");
        return ExitFailed;
    }
    const bool uuPlain = decoding && !host.SourceHasHeader;
    if (uuPlain && !host.SourceUuencoded) {
        host.Say(source.Shown() + " has no ZARN header and is not uuencoded: there is nothing to decode");
        return ExitFailed;
    }

    const bool scrambled = host.SourceHasHeader && host.SourceHeader.ScramblingMethod == Scrambled;
    if (decoding && scrambled && o.passphraseFrom == PassphraseFrom::None) {
        host.Say(source.Shown() +
                 " is scrambled: give its passphrase with --passphrase-file, --passphrase-fd or -p");
        return ExitUsage;
    }

    // The destination, and the perform command's checks on it.
    std::optional<PrivateFile> staged;
    std::string destination;
    bool existed = false;
    if (toStdout) {
        staged.emplace(host, DefaultName(host, decoding, source));
        if (!staged->Made()) {
            host.ReportCreateError(DefaultName(host, decoding, source));
            return ExitFailed;
        }
        destination = staged->Path();
    } else {
        if (destOperand)
            destination = QualifyPath(*destOperand);
        else if (decoding)
            destination = QualifyPath(DefaultName(host, decoding, source));
        else
            destination = ProposedDestination(source.Qualified());
        if (destination == source.Qualified() || SameFile(source.Path(), destination)) {
            host.Say(host.LoadString(OopsCaption), host.LoadString(SameNamesText));
            return ExitFailed;
        }
        existed = EntryExists(destination);
        if (existed && !o.force) {
            host.Say(host.LoadString(DestinationExistsCaption), destination + " (-f overwrites it)");
            return ExitFailed;
        }
    }

    // The passphrase, only where it is used, and asked for only after the checks.
    if (!decoding || scrambled) {
        auto passphrase = ObtainPassphrase(o, console, host, !decoding);
        if (!passphrase)
            return ExitFailed;
        if (!decoding && o.passphraseFrom != PassphraseFrom::None) {
            if (passphrase->empty()) {
                host.Say("the passphrase is empty");
                return ExitFailed;
            }
            if (passphrase->size() > PassphraseLimit) {
                host.Say("the passphrase is longer than " + std::to_string(PassphraseLimit) + " bytes");
                return ExitFailed;
            }
        }
        host.passphrase = *passphrase;
    }

    host.source = source.Path();
    host.destination = destination;
    if (!decoding) {
        host.compress = o.compress;
        host.uuencode = o.uuencode;
        host.headerAnswer = o.header;
        host.message = o.message;
        host.EncodeSource();
    } else if (uuPlain) {
        // As the dialog does for a uuencoded plain file: only uudecoded.
        host.compress = false;
        host.uuencode = false;
        host.headerAnswer = false;
        host.passphrase.clear();
        host.EncodeSource();
    } else {
        host.DecodeSource();
    }

    if (host.outcome != Outcome::Successful || Interrupted()) {
        // Only the final copy writes the destination; what it left of a new one goes.
        if (!toStdout && !existed && EntryExists(destination))
            host.EraseFile(destination);
        return ExitFailed;
    }
    if (toStdout && !CopyFileToStream(host, destination, console.out, "standard output"))
        return ExitFailed;
    return ExitDone;
}

} // namespace zarn::cli
