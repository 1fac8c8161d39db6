// encode, decode and test of one source: the checks of the dialog's perform
// command, then the stream run with the command line in place of the
// dialog's fields, then --rm and -v.

#include "cli/Transfer.h"

#include <chrono>
#include <cstdio>
#include <optional>

#include "cli/Commands.h"
#include "cli/DisplayText.h"
#include "cli/ConsoleHost.h"
#include "cli/Keys.h"
#include "cli/ReadBack.h"
#include "cli/Signals.h"
#include "cli/StreamSource.h"
#include "cli/StreamTransfer.h"
#include "cli/Texts.h"
#include "codec/Encryption.h"
#include "transfer/CopyErase.h"
#include "transfer/DestinationChecks.h"
#include "transfer/DialogTexts.h"
#include "transfer/Failure.h"
#include "transfer/HeaderCheck.h"
#include "transfer/FileKeys.h"
#include "transfer/Names.h"
#include "transfer/NewDestination.h"
#include "transfer/SealedPeek.h"
#include "platform/FileStatus.h"
#include "platform/FileSystems.h"
#include "platform/Files.h"

namespace zarn::cli {
namespace {

constexpr int GoOn = -1;

// Takes what a test decodes and keeps nothing.
class NullOutput final : public stream::Output {
public:
    bool Write(std::span<const unsigned char> bytes) override
    {
        count += static_cast<std::int64_t>(bytes.size());
        return true;
    }
    const std::string& Name() const override { return name_; }
    std::int64_t count = 0;

private:
    std::string name_ = "memory";
};

// One source of encode, decode or test. Each stage returns GoOn or the exit status.
class Transfer {
public:
    Transfer(Batch& batch, const std::string& operand)
        : batch_(batch), o_(batch.options), console_(batch.console), host_(console_, !o_.quiet),
          operand_(operand), testing_(o_.command == Command::Test),
          decoding_(o_.command == Command::Decode || testing_)
    {
        host_.quiet = o_.quiet;
        host_.subject = operand == "-" ? Tr("standard input") : operand;
    }

    int Run()
    {
        if (int status = Analyse(); status != GoOn)
            return status;
        // An encrypted source is opened first: its name is sealed inside.
        using Stage = int (Transfer::*)();
        const std::initializer_list<Stage> plain = {&Transfer::ChooseDestination, &Transfer::TakePassphrase,
                                                    &Transfer::Perform, &Transfer::RemoveSource, &Transfer::Report};
        const std::initializer_list<Stage> sealed = {&Transfer::TakePassphrase, &Transfer::Unlock,
                                                     &Transfer::ChooseDestination, &Transfer::Perform,
                                                     &Transfer::RemoveSource, &Transfer::Report};
        for (Stage stage : decoding_ && encrypted_ ? sealed : plain)
            if (int status = (this->*stage)(); status != GoOn) {
                // A stop that kept the source from its erase left the output in place.
                if (inPlace_ && Interrupted())
                    NoteStoppedWithOutputInPlace();
                return status;
            }
        return ExitDone;
    }

private:
    // The source, its kind, and whether this command applies to it.
    int Analyse()
    {
        if (o_.output && DestinationRefusal(operand_, *o_.output) == NoDestinationText) {
            host_.Say(host_.LoadString(OopsCaption), host_.LoadString(NoDestinationText));
            return ExitUsage;
        }
        if (operand_ != "-" && batch_.written.Has(QualifyPath(operand_))) {
            host_.Say(Tr("%s was written by this command; it is not read as a source", {operand_}));
            return ExitFailed;
        }
        if (!source_.Open(operand_, console_, host_))
            return ExitFailed;
        if (o_.remove && !NoteSourceFile())
            return ExitFailed;
        if (!source_.Probe(host_))
            return ExitFailed;
        // The checks of the original order: the text, the format and both
        // methods, all before a passphrase is asked for.
        if (source_.Kind().damaged) {
            ShowFailure(host_, Failure::DamagedUuencode, source_.Shown(), {});
            return ExitFailed;
        }
        if (decoding_ && source_.Kind().hasHeader && !CheckDecodable(host_, source_.Kind().header))
            return ExitFailed;
        if (!decoding_ && source_.Kind().hasHeader) {
            host_.Say(Tr("%s carries a ZARN header already; 'zarn-cli decode' decodes it", {source_.Shown()}));
            return ExitFailed;
        }
        uuPlain_ = decoding_ && !source_.Kind().hasHeader;
        if (uuPlain_ && !source_.Kind().uuencoded) {
            host_.Say(testing_ ? Tr("%s has no ZARN header and is not uuencoded: there is nothing to test",
                                    {source_.Shown()})
                               : Tr("%s has no ZARN header and is not uuencoded: there is nothing to decode",
                                    {source_.Shown()}));
            return ExitFailed;
        }
        const std::uint8_t method = source_.Kind().hasHeader ? source_.Kind().header.ScramblingMethod : NotScrambled;
        scrambled_ = method == Scrambled || method == Encrypted;
        toRecipients_ = method == ToRecipients;
        encrypted_ = method == Encrypted || toRecipients_;
        if (decoding_ && encrypted_) {
            // A prefix no key can open is refused before any passphrase is asked.
            const Failure fault = source_.SecondLook(
                [this](stream::Input& input) { return stream::CheckSealedPrefix(input, source_.Kind().uuencoded); });
            if (fault != Failure::None) {
                (void)EndWith(host_, fault, source_.Shown(), "");
                return ExitFailed;
            }
        }
        if (decoding_ && scrambled_ && o_.passphraseFrom == PassphraseFrom::None) {
            host_.Say(method == Encrypted
                          ? Tr("%s is encrypted: give its passphrase with --passphrase-file, --passphrase-fd or -p",
                               {source_.Shown()})
                          : Tr("%s is scrambled: give its passphrase with --passphrase-file, --passphrase-fd or -p",
                               {source_.Shown()}));
            return ExitUsage;
        }
        return GoOn;
    }

    // --rm erases only a regular file that is its data's one name.
    bool NoteSourceFile()
    {
        const platform::FileStatus status = platform::EntryStatusOf(source_.Qualified());
        if (!status.IsRegular()) {
            host_.Say(Tr("%s is not a regular file; --rm erases regular files only", {source_.Shown()}));
            return false;
        }
        if (status.links > 1) {
            host_.Say(Tr("%s has %s other hard link(s); --rm would erase their data too, so it is left alone",
                         {source_.Shown(), std::to_string(status.links - 1)}));
            return false;
        }
        return true;
    }

    // The base name of the result when no -o names it.
    std::string DefaultName() const
    {
        if (!decoding_)
            return LastComponent(ProposedDestination(source_.Path()));
        // A name from inside the file, reduced to its last component.
        std::string fallback = source_.FromStandardInput() ? std::string("stdin") : LastComponent(source_.Path());
        if (sealedName_)
            return SafeFileName(*sealedName_, fallback);
        const SourceAnalysis& kind = source_.Kind();
        return SafeFileName(kind.hasHeader ? kind.header.SourceFileNameText() : kind.beginLineName, fallback);
    }

    // The destination, and the perform command's checks on it.
    int ChooseDestination()
    {
        if (testing_)
            return GoOn;
        toStdout_ = o_.output ? *o_.output == "-" : source_.FromStandardInput() && !o_.outputDirectory;
        if (toStdout_) {
            destination_ = DefaultName();
            return GoOn;
        }
        shownDestination_ = o_.output            ? *o_.output
                            : o_.outputDirectory ? *o_.outputDirectory + "/" + DefaultName()
                            : decoding_          ? DefaultName()
                                                 : ProposedDestination(operand_);
        destination_ = o_.output            ? QualifyPath(*o_.output)
                       : o_.outputDirectory ? QualifyPath(*o_.outputDirectory + "/" + DefaultName())
                       : decoding_          ? QualifyPath(DefaultName())
                                            : ProposedDestination(source_.Qualified());
        host_.ShowAs(destination_, shownDestination_);
        host_.ShowAs(source_.Qualified(), operand_);
        if (const std::uint16_t refusal = DestinationRefusal(source_.Path(), destination_); refusal != 0) {
            host_.Say(host_.LoadString(OopsCaption), host_.LoadString(refusal));
            return ExitFailed;
        }
        // One command never writes two outputs under one name, -f or not.
        if (batch_.written.Has(destination_)) {
            host_.Say(
                Tr("%s: not written: this command has just written a file of that name", {shownDestination_}));
            return ExitFailed;
        }
        const TakenBy taken = DestinationTakenBy(destination_);
        if (taken == TakenBy::Nothing)
            return GoOn;
        if (taken == TakenBy::Folder) {
            host_.Say(Tr("%s is a directory; -t DIR writes into a folder", {shownDestination_}));
            return ExitFailed;
        }
        // A FIFO, a terminal or /dev/null is written directly; a disk is not, without -f.
        direct_ = taken == TakenBy::Stream;
        if (!direct_ && !o_.force) {
            host_.Say(shownDestination_ + ": " + host_.LoadString(OverwriteCaption) + " " +
                      Tr("Use -f to overwrite it."));
            return ExitFailed;
        }
        return GoOn;
    }

    // The passphrase, only where it is used, and asked for only after the checks.
    int TakePassphrase()
    {
        if (decoding_ && toRecipients_) {
            int exit = ExitFailed;
            if (!batch_.identities)
                batch_.identities = LoadIdentities(o_, console_, host_, exit);
            identities_ = batch_.identities;
            batch_.passphraseUsed = batch_.identitiesUsed = true;
            return identities_ ? GoOn : exit;
        }
        if (!decoding_ && !o_.recipientKeys.empty())
            return GoOn;
        if (decoding_ && !scrambled_) {
            if (o_.passphraseFrom != PassphraseFrom::None || !o_.identities.empty())
                batch_.unprotected.push_back(source_.Shown());
            return GoOn;
        }
        batch_.passphraseUsed = true;
        passphrase_ = batch_.passphrase.Get(host_, !decoding_);
        if (!passphrase_)
            return ExitFailed;
        // The sources of a batch to encrypt get their keys derived side by side.
        if (!decoding_ && o_.encrypt && batch_.remaining > 1 && !batch_.keys.Started())
            batch_.keys.Start(*passphrase_, batch_.remaining, KeyStock::SideBySide(WriteKdfCost(), o_.threads));
        return GoOn;
    }

    // Finds the key of an encrypted source and opens its sealed metadata.
    int Unlock()
    {
        FileKeys keys;
        if (passphrase_)
            keys.passphrase = *passphrase_;
        if (identities_)
            keys.identities = *identities_;
        stream::Peeked peeked;
        const Failure fault = source_.SecondLook([&](stream::Input& input) {
            return stream::PeekSealed(input, source_.Kind().uuencoded, keys, peeked);
        });
        if (fault != Failure::None) {
            (void)EndWith(host_, fault, source_.Shown(), "");
            return ExitFailed;
        }
        if (peeked.sealed)
            sealedName_ = peeked.metadata.name;
        fileKey_ = std::make_shared<const SecretBytes>(std::move(peeked.fileKey));
        return GoOn;
    }

    TransferRequest Request() const
    {
        TransferRequest request;
        request.source = source_.Path();
        request.destination = destination_;
        if (passphrase_)
            request.passphrase = *passphrase_;
        request.message = o_.message;
        request.compress = o_.compress;
        request.uuencode = o_.uuencode;
        request.headerAnswer = o_.header;
        request.overwrite = o_.force;
        request.protection = o_.encrypt ? Protection::Encrypt : Protection::Scramble;
        request.recipients = o_.recipientKeys;
        request.identities = identities_;
        request.fileKey = fileKey_;
        // Standard input has no name worth storing: decoding falls back to the file's own.
        request.storesNoName = !decoding_ && source_.FromStandardInput();
        request.nameCut = NameCut::KeepExtension;
        if (uuPlain_) {
            // As the dialog does for a uuencoded plain file: only uudecoded.
            request.compress = request.uuencode = request.headerAnswer = false;
            WipeText(request.passphrase);
        }
        return request;
    }

    int Perform()
    {
        TransferRequest request = Request();
        if (!decoding_ && o_.encrypt && batch_.keys.Started()) {
            Failure fault = Failure::None;
            request.madeKey = batch_.keys.Take(fault);
            if (fault != Failure::None) {
                WipeText(request.passphrase);
                (void)EndWith(host_, fault, source_.Shown(), shownDestination_);
                return ExitFailed;
            }
        }
        // The request's copy of the passphrase goes as soon as the key or the seed is made.
        request.passphraseTaken = [&request] { WipeText(request.passphrase); };
        const bool decode = decoding_ && !uuPlain_;
        start_ = std::chrono::steady_clock::now();
        TransferOutcome outcome;
        if (testing_) {
            NullOutput output;
            outcome = RunStream(host_, source_, request, decode, output, o_.threads);
            written_ = output.count;
        } else {
            outcome = StreamTransfer(host_, console_, source_, request, decode, toStdout_, o_.threads, &written_,
                                     o_.sync);
        }
        WipeText(request.passphrase);
        if (outcome != TransferOutcome::Successful)
            return ExitFailed;
        if (!testing_ && !toStdout_)
            batch_.written.Add(destination_);
        // A stop that comes once the destination is in place changes nothing: the run succeeded.
        NoteCompleted();
        inPlace_ = true;
        return GoOn;
    }

    // --rm: the source goes only once the new file is in place and holds its data.
    int RemoveSource()
    {
        if (!o_.remove)
            return GoOn;
        const std::string& path = source_.Qualified();
        auto keep = [&](const std::string& why) {
            host_.Say(Tr("%s is kept: %s", {source_.Shown(), why}));
            return ExitFailed;
        };
        if (direct_)
            return keep(Tr("its output %s is no file to read back", {shownDestination_}));
        if (!decoding_ && !o_.recipientKeys.empty())
            return keep(Tr("its output %s is encrypted to recipients and is not read back", {shownDestination_}));
        if (const std::string kind = platform::OverwriteCannotEraseAt(path); !kind.empty())
            return keep(Tr("overwriting cannot erase a file on a %s file system", {kind}));
        // Encoded: decoded in memory and compared with the source's data. Decoded: the
        // source decoded again and compared with the file.
        std::string passphrase = passphrase_ ? *passphrase_ : std::string();
        ConsoleHost checker(console_, false);
        checker.subject = destination_;
        auto made = DigestOf(destination_, decoding_ ? DataOf::Bytes : DataOf::Decoded, passphrase, console_,
                             checker, o_.threads);
        checker.subject = source_.Shown();
        auto had = made ? DigestOf(path, decoding_ ? DataOf::Decoded : DataOf::Uudecoded, passphrase, console_,
                                   checker, o_.threads)
                        : std::nullopt;
        WipeText(passphrase);
        // Once the output is in place a stop keeps the source and leaves the output.
        auto stopped = [&] {
            return keep(Tr("interrupted before its erase; its output %s is in place", {shownDestination_}));
        };
        if (Interrupted())
            return stopped();
        if (!made || !had || *made != *had)
            return keep(Tr("%s does not read back as its data", {shownDestination_}));
        // The new file is on storage before its source goes.
        if (!PersistFile(host_, destination_))
            return ExitFailed;
        platform::FileHandle file = platform::FileHandle::OpenReadWrite(path);
        if (!file.IsOpen()) {
            host_.ReportOpenEraseError(path);
            return ExitFailed;
        }
        // The file erased is the one read, as it was read: not grown, rewritten or renamed since.
        const std::optional<platform::FileStamp> now = platform::StampOf(file.Get());
        if (!now || !source_.Opened() || *now != *source_.Opened())
            return keep(Tr("it changed after it was read"));
        // The last chance to stop: once begun, the erase runs to its end.
        if (Interrupted())
            return stopped();
        if (!EraseOpenFile(host_, path, std::move(file)))
            return ExitFailed;
        if (platform::EntryExists(path)) {
            host_.Say(Tr("%s is overwritten but could not be deleted", {source_.Shown()}));
            return ExitFailed;
        }
        return GoOn;
    }

    // -v: one line for the source done.
    int Report()
    {
        if (!o_.verbose)
            return GoOn;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        // A file's size, else what the progress saw of a pipe (its updates are paced).
        const std::int64_t size = source_.Input().Size();
        const std::int64_t read = size >= 0 ? size : host_.done;
        char figures[160];
        std::snprintf(figures, sizeof figures, Tr("%lld -> %lld bytes (%.1f%%), %.1f MB/s").c_str(),
                      static_cast<long long>(read), static_cast<long long>(written_),
                      read > 0 ? 100.0 * static_cast<double>(written_) / static_cast<double>(read) : 100.0,
                      seconds > 0 ? static_cast<double>(read) / seconds / 1e6 : 0.0);
        const std::string from = operand_ == "-" ? Tr("standard input") : operand_;
        const std::string to = testing_ ? Tr("OK") : toStdout_ ? Tr("standard output") : shownDestination_;
        host_.ClearProgress();
        console_.err << DisplayText(from) << (testing_ ? ": " : " -> ") << DisplayText(to) << ": " << figures
                     << (o_.remove ? Tr(", source erased") : std::string()) << '\n'
                     << std::flush;
        return GoOn;
    }

    Batch& batch_;
    const Options& o_;
    Console& console_;
    ConsoleHost host_;
    const std::string operand_;
    const bool testing_;
    const bool decoding_;
    StreamSource source_;
    bool uuPlain_ = false;
    bool scrambled_ = false;
    bool toStdout_ = false;
    bool direct_ = false;
    bool inPlace_ = false;  // the output of this source is in place
    std::string destination_;
    std::string shownDestination_;  // as the user would type it
    const std::string* passphrase_ = nullptr;
    bool encrypted_ = false;     // method 3 or 4
    bool toRecipients_ = false;  // method 4
    std::optional<std::string> sealedName_;
    std::shared_ptr<const std::vector<KeyPair>> identities_;
    std::shared_ptr<const SecretBytes> fileKey_;
    std::chrono::steady_clock::time_point start_ {};
    std::int64_t written_ = 0;
};

} // namespace

int RunTransfer(Batch& batch, const std::string& operand) { return Transfer(batch, operand).Run(); }

} // namespace zarn::cli
