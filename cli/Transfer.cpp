// encode and decode: the checks of the dialog's perform command, then the
// pipelines with the command line in place of the dialog's fields.

#include "cli/Commands.h"

#include <filesystem>
#include <optional>

#include "cli/ConsoleHost.h"
#include "cli/Passphrase.h"
#include "cli/PrivateFile.h"
#include "cli/Signals.h"
#include "cli/SourceFile.h"
#include "pipeline/DialogTexts.h"
#include "pipeline/Names.h"

namespace zarn::cli {
namespace {

constexpr int GoOn = -1;

// Any directory entry, a dangling link included.
bool EntryExists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// One run of encode or decode. Each stage returns GoOn or the exit status.
class Transfer {
public:
    Transfer(const Options& o, Console& console)
        : o_(o), console_(console), host_(console, !o.quiet), decoding_(o.command == Command::Decode)
    {
        if (o.operands.size() > 1)
            destOperand_ = o.operands[1];
    }

    int Run()
    {
        for (int (Transfer::*stage)() : {&Transfer::Analyse, &Transfer::ChooseDestination,
                                         &Transfer::TakePassphrase, &Transfer::Perform})
            if (int status = (this->*stage)(); status != GoOn)
                return status;
        return ExitDone;
    }

private:
    // The source, its kind, and whether this command applies to it.
    int Analyse()
    {
        if (destOperand_ && destOperand_->empty()) {
            host_.Say(host_.LoadString(OopsCaption), host_.LoadString(NoDestinationText));
            return ExitUsage;
        }
        if (!source_.Open(o_.operands[0], console_, host_))
            return ExitFailed;
        const int boxesBefore = host_.boxesShown;
        host_.SourceHasHeader = host_.ProbeSource(source_.Path(), host_.SourceHeader);
        if (host_.boxesShown != boxesBefore)
            return ExitFailed;
        if (!decoding_ && host_.SourceHasHeader) {
            host_.Say(source_.Shown() + " carries a ZARN header already; 'zarn-cli decode' decodes it");
            return ExitFailed;
        }
        uuPlain_ = decoding_ && !host_.SourceHasHeader;
        if (uuPlain_ && !host_.SourceUuencoded) {
            host_.Say(source_.Shown() + " has no ZARN header and is not uuencoded: there is nothing to decode");
            return ExitFailed;
        }
        scrambled_ = host_.SourceHasHeader && host_.SourceHeader.ScramblingMethod == Scrambled;
        if (decoding_ && scrambled_ && o_.passphraseFrom == PassphraseFrom::None) {
            host_.Say(source_.Shown() +
                      " is scrambled: give its passphrase with --passphrase-file, --passphrase-fd or -p");
            return ExitUsage;
        }
        return GoOn;
    }

    // The base name of the result when no DEST names it.
    std::string DefaultName() const
    {
        if (!decoding_)
            return LastComponent(ProposedDestination(source_.Path()));
        // A name from inside the file, reduced to its last component.
        std::string fallback = source_.FromStandardInput() ? std::string("stdin") : LastComponent(source_.Path());
        return SafeFileName(host_.SourceHasHeader ? host_.SourceHeader.SourceFileNameText() : host_.BeginLineName,
                            fallback);
    }

    // The destination, and the perform command's checks on it.
    int ChooseDestination()
    {
        toStdout_ = destOperand_ ? *destOperand_ == "-" : source_.FromStandardInput();
        if (toStdout_) {
            staged_.emplace(host_, DefaultName());
            if (!staged_->Made()) {
                host_.ReportCreateError(DefaultName());
                return ExitFailed;
            }
            destination_ = staged_->Path();
            return GoOn;
        }
        destination_ = destOperand_ ? QualifyPath(*destOperand_)
                       : decoding_  ? QualifyPath(DefaultName())
                                    : ProposedDestination(source_.Qualified());
        if (destination_ == source_.Qualified() || SameFile(source_.Path(), destination_)) {
            host_.Say(host_.LoadString(OopsCaption), host_.LoadString(SameNamesText));
            return ExitFailed;
        }
        existed_ = EntryExists(destination_);
        if (existed_ && !o_.force) {
            host_.Say(host_.LoadString(OverwriteCaption), destination_ + " (-f overwrites it)");
            return ExitFailed;
        }
        return GoOn;
    }

    // The passphrase, only where it is used, and asked for only after the checks.
    int TakePassphrase()
    {
        if (decoding_ && !scrambled_)
            return GoOn;
        auto passphrase = ObtainPassphrase(o_, console_, host_, !decoding_);
        if (!passphrase)
            return ExitFailed;
        if (!decoding_ && o_.passphraseFrom != PassphraseFrom::None) {
            if (passphrase->empty()) {
                host_.Say("the passphrase is empty");
                return ExitFailed;
            }
            if (passphrase->size() > PassphraseLimit) {
                host_.Say("the passphrase is longer than " + std::to_string(PassphraseLimit) + " bytes");
                return ExitFailed;
            }
        }
        host_.passphrase = std::move(*passphrase);
        return GoOn;
    }

    int Perform()
    {
        host_.source = source_.Path();
        host_.destination = destination_;
        if (!decoding_) {
            host_.compress = o_.compress;
            host_.uuencode = o_.uuencode;
            host_.headerAnswer = o_.header;
            host_.message = o_.message;
            host_.EncodeSource();
        } else if (uuPlain_) {
            // As the dialog does for a uuencoded plain file: only uudecoded.
            host_.compress = false;
            host_.uuencode = false;
            host_.headerAnswer = false;
            host_.passphrase.clear();
            host_.EncodeSource();
        } else {
            host_.DecodeSource();
        }
        if (host_.outcome != Outcome::Successful || Interrupted()) {
            // Only the final copy writes the destination; what it left of a new one goes.
            if (!toStdout_ && !existed_ && EntryExists(destination_))
                host_.EraseFile(destination_);
            return ExitFailed;
        }
        if (toStdout_ && !CopyFileToStream(host_, destination_, console_.out, "standard output"))
            return ExitFailed;
        return GoOn;
    }

    const Options& o_;
    Console& console_;
    ConsoleHost host_;
    const bool decoding_;
    std::optional<std::string> destOperand_;
    SourceFile source_;
    bool uuPlain_ = false;
    bool scrambled_ = false;
    bool toStdout_ = false;
    bool existed_ = false;
    std::string destination_;
    std::optional<PrivateFile> staged_;
};

} // namespace

int RunTransfer(const Options& options, Console& console) { return Transfer(options, console).Run(); }

} // namespace zarn::cli
