// info: what the dialog shows about a chosen source.

#include "cli/Commands.h"

#include <cstdio>
#include <ostream>

#include "cli/ConsoleHost.h"
#include "cli/DisplayText.h"
#include "cli/Signals.h"
#include "cli/StreamSource.h"
#include "transfer/DialogTexts.h"
#include "cli/Keys.h"
#include "cli/Passphrase.h"
#include "transfer/FileKeys.h"
#include "transfer/SealedPeek.h"
#include "transfer/Names.h"
#include "app/SourceDescription.h"

namespace zarn::cli {
namespace {

void Field(std::ostream& out, const char* label, const std::string& value)
{
    std::string padded = std::string(label) + ":";
    padded.resize(14, ' ');
    out << "  " << padded << value << '\n';
}

// How the data is protected, by the header's scrambling method.
std::string MethodText(std::uint8_t method)
{
    switch (method) {
    case NotScrambled: return "none";
    case Scrambled: return "scrambled (not encryption)";
    case Encrypted: return "encrypted (Argon2id, XChaCha20-Poly1305)";
    case ToRecipients: return "encrypted to recipients (X25519, XChaCha20-Poly1305)";
    default: return "unknown (" + std::to_string(method) + ")";
    }
}

std::string CheckText(const ZarnHeader& header)
{
    if (auto crc = header.StoredCheck()) {
        char text[32];
        std::snprintf(text, sizeof text, "CRC-32 %08X", static_cast<unsigned>(*crc));
        return text;
    }
    const bool encrypted = header.ScramblingMethod == Encrypted || header.ScramblingMethod == ToRecipients;
    return encrypted ? "authenticated chunks" : "none stored";
}

// The keys that open sealed texts: the passphrase of the options (method 3)
// and the identities of -i (method 4), each taken once, when first needed.
class SealedKeys {
public:
    SealedKeys(const Options& o, Console& console) : o_(o), console_(console) {}
    ~SealedKeys()
    {
        if (passphrase_)
            WipeSecret(*passphrase_);
    }
    SealedKeys(const SealedKeys&) = delete;
    SealedKeys& operator=(const SealedKeys&) = delete;

    bool Given(const Options& o) const { return o.passphraseFrom != PassphraseFrom::None || !o.identities.empty(); }

    // The sealed metadata of `source`; nothing (reported) when it cannot be opened.
    std::optional<SealedMetadata> Open(StreamSource& source, ConsoleHost& host)
    {
        TransferRequest request;
        if (host.SourceHeader.ScramblingMethod == ToRecipients) {
            if (o_.identities.empty())
                return std::nullopt;
            int exit = ExitFailed;
            if (!identities_)
                identities_ = LoadIdentities(o_, console_, host, exit);
            failed = failed || !identities_;
            request.identities = identities_;
        } else {
            if (o_.passphraseFrom == PassphraseFrom::None)
                return std::nullopt;
            if (!passphrase_)
                passphrase_ = ObtainPassphrase(o_, console_, host, false);
            failed = failed || !passphrase_;
            if (passphrase_)
                request.passphrase = *passphrase_;
        }
        if (!request.identities && request.passphrase.empty())
            return std::nullopt;
        stream::Peeked peeked;
        source.Input().Relook();
        const stream::Fault fault = stream::PeekSealed(source.Input(), host.SourceUuencoded, KeysOf(request), peeked);
        source.Input().Replay();
        WipeText(request.passphrase);
        if (fault != stream::Fault::None) {
            const std::string subject = host.subject;
            host.subject = source.Shown();
            (void)stream::Report(host, fault, source.Shown(), "");
            host.subject = subject;
            failed = true;
            return std::nullopt;
        }
        if (!peeked.sealed)
            return std::nullopt;
        return peeked.metadata;
    }

    bool failed = false;  // a key could not be had, or opened nothing (reported)

private:
    const Options& o_;
    Console& console_;
    std::optional<std::string> passphrase_;
    std::shared_ptr<const std::vector<KeyPair>> identities_;
};

} // namespace

int RunInfo(const Options& o, Console& console)
{
    ConsoleHost host(console, false);
    SealedKeys keys(o, console);
    int status = ExitDone;
    bool first = true;
    for (const std::string& operand : o.operands) {
        if (PipeBroken())
            break;
        // Read once, from the first bytes: a pipe is probed without a copy.
        StreamSource source;
        if (!source.Open(operand, console, host) || !source.Probe(host)) {
            status = ExitFailed;
            continue;
        }
        const bool hasHeader = host.SourceHasHeader;
        const ZarnHeader& header = host.SourceHeader;
        std::ostream& out = console.out;
        if (!first)
            out << '\n';
        first = false;
        out << DisplayText(source.Shown()) << '\n';
        Field(out, "file type", FileTypeLine(hasHeader, header, host.SourceUuencoded));
        std::optional<SealedMetadata> opened;
        if (hasHeader && HasSealedTexts(header) && keys.Given(o))
            opened = keys.Open(source, host);
        if (hasHeader && HasSealedTexts(header)) {
            // Kept inside the encrypted data, out of sight without its key.
            ZarnHeader dated {};
            if (opened)
                dated.SetEncodedAt(static_cast<std::uint32_t>(opened->date) << 16 | opened->time);
            const std::string message = opened ? opened->message : SealedWord;
            Field(out, "stored name", opened ? DisplayText(opened->name) : SealedWord);
            Field(out, "encoded", opened ? EncodedAtText(dated) : SealedWord);
            Field(out, "message", message.empty() ? host.LoadString(NoMessageText) : DisplayText(message));
            Field(out, "protection", MethodText(header.ScramblingMethod));
            Field(out, "check", CheckText(header));
        } else if (hasHeader) {
            Field(out, "stored name", DisplayText(header.SourceFileNameText()));
            Field(out, "encoded", EncodedAtText(header));
            std::string message = header.MessageText();
            Field(out, "message", message.empty() ? host.LoadString(NoMessageText) : DisplayText(message));
            Field(out, "protection", MethodText(header.ScramblingMethod));
            Field(out, "check", CheckText(header));
        }
        if (host.SourceUuencoded)
            Field(out, "begin line", DisplayText(host.BeginLineName));
        if (!source.FromStandardInput()) {
            std::string fallback = LastComponent(source.Qualified());
            std::string proposed =
                opened      ? QualifyPath(SafeFileName(opened->name, fallback))
                : hasHeader ? QualifyPath(SafeFileName(header.SourceFileNameText(), fallback))
                : host.SourceUuencoded ? QualifyPath(SafeFileName(host.BeginLineName, fallback))
                                       : ProposedDestination(source.Qualified());
            Field(out, hasHeader || host.SourceUuencoded ? "decodes to" : "encodes to", DisplayText(proposed));
        }
    }
    if (keys.failed)
        status = ExitFailed;
    if (!console.out.flush()) {
        if (!PipeBroken())
            host.ReportWriteError("standard output");
        return ExitFailed;
    }
    return status;
}

} // namespace zarn::cli
