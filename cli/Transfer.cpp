// encode and decode: the checks of the dialog's perform command, then the
// pipelines with the command line in place of the dialog's fields.

#include "cli/Commands.h"

#include <filesystem>
#include <optional>

#include "cli/ConsoleHost.h"
#include "cli/Passphrase.h"
#include "cli/Signals.h"
#include "cli/StreamSource.h"
#include "cli/StreamTransfer.h"
#include "codec/Encryption.h"
#include "transfer/DialogTexts.h"
#include "transfer/Names.h"
#include "platform/Files.h"

namespace zarn::cli {
namespace {

constexpr int GoOn = -1;

// One run of encode or decode. Each stage returns GoOn or the exit status.
class Transfer {
public:
    Transfer(const Options& o, Console& console)
        : o_(o), console_(console), host_(console, !o.quiet), decoding_(o.command == Command::Decode)
    {
        if (o.operands.size() > 1)
            destOperand_ = o.operands[1];
        host_.subject = o.operands[0] == "-" ? std::string("standard input") : o.operands[0];
    }
    ~Transfer() { WipeText(passphrase_); }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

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
        if (!source_.Probe(host_))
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
        const std::uint8_t method = host_.SourceHasHeader ? host_.SourceHeader.ScramblingMethod : NotScrambled;
        scrambled_ = method == Scrambled || method == Encrypted;
        if (decoding_ && scrambled_ && o_.passphraseFrom == PassphraseFrom::None) {
            host_.Say(source_.Shown() + (method == Encrypted ? " is encrypted" : " is scrambled") +
                      ": give its passphrase with --passphrase-file, --passphrase-fd or -p");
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

    // DEST as given, or the default name inside DEST when that is a folder.
    std::string IntoFolder(const std::string& dest) const
    {
        std::error_code ec;
        return std::filesystem::is_directory(dest, ec) ? dest + "/" + DefaultName() : dest;
    }

    // The destination, and the perform command's checks on it.
    int ChooseDestination()
    {
        toStdout_ = destOperand_ ? *destOperand_ == "-" : source_.FromStandardInput();
        if (toStdout_) {
            destination_ = DefaultName();
            return GoOn;
        }
        destination_ = destOperand_ ? QualifyPath(IntoFolder(*destOperand_))
                       : decoding_  ? QualifyPath(DefaultName())
                                    : ProposedDestination(source_.Qualified());
        if (destination_ == source_.Qualified() || SameFile(source_.Path(), destination_)) {
            host_.Say(host_.LoadString(OopsCaption), host_.LoadString(SameNamesText));
            return ExitFailed;
        }
        if (platform::EntryExists(destination_) && !o_.force) {
            host_.Say(destination_ + ": " + host_.LoadString(OverwriteCaption) + " Use -f to overwrite it.");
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
            const std::size_t limit = o_.encrypt ? EncryptionPassphraseLimit : PassphraseLimit;
            if (passphrase->size() > limit) {
                WipeText(*passphrase);
                host_.Say("the passphrase is longer than " + std::to_string(limit) + " bytes");
                return ExitFailed;
            }
        }
        passphrase_ = std::move(*passphrase);
        WipeText(*passphrase);
        return GoOn;
    }

    int Perform()
    {
        TransferRequest request;
        request.source = source_.Path();
        request.destination = destination_;
        request.passphrase = passphrase_;
        request.message = o_.message;
        request.compress = o_.compress;
        request.uuencode = o_.uuencode;
        request.headerAnswer = o_.header;
        request.overwrite = o_.force;
        request.protection = o_.encrypt ? Protection::Encrypt : Protection::Scramble;
        // Standard input has no name worth storing: decoding falls back to the file's own.
        request.storesNoName = !decoding_ && source_.FromStandardInput();
        bool decode = decoding_;
        if (uuPlain_) {
            // As the dialog does for a uuencoded plain file: only uudecoded.
            request.compress = request.uuencode = request.headerAnswer = false;
            request.passphrase.clear();
            decode = false;
        }
        TransferOutcome outcome = StreamTransfer(host_, console_, source_, request, decode, toStdout_, o_.threads,
                                                 o_.sync);
        WipeText(request.passphrase);
        return outcome == TransferOutcome::Successful && !Interrupted() ? GoOn : ExitFailed;
    }

    const Options& o_;
    Console& console_;
    ConsoleHost host_;
    const bool decoding_;
    std::optional<std::string> destOperand_;
    StreamSource source_;
    bool uuPlain_ = false;
    bool scrambled_ = false;
    bool toStdout_ = false;
    std::string destination_;
    std::string passphrase_;
};

} // namespace

int RunTransfer(const Options& options, Console& console) { return Transfer(options, console).Run(); }

} // namespace zarn::cli
