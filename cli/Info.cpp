// info: what the dialog shows about a chosen source.

#include "cli/Commands.h"

#include <cstdio>
#include <ostream>

#include "cli/ConsoleHost.h"
#include "cli/DisplayText.h"
#include "cli/Signals.h"
#include "cli/StreamSource.h"
#include "transfer/DialogTexts.h"
#include "transfer/FileKeys.h"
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

} // namespace

int RunInfo(const Options& o, Console& console)
{
    ConsoleHost host(console, false);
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
        if (hasHeader && HasSealedTexts(header)) {
            // Kept inside the encrypted data, out of sight without its key.
            Field(out, "stored name", SealedWord);
            Field(out, "encoded", SealedWord);
            Field(out, "message", SealedWord);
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
                hasHeader ? QualifyPath(SafeFileName(header.SourceFileNameText(), fallback))
                : host.SourceUuencoded ? QualifyPath(SafeFileName(host.BeginLineName, fallback))
                                       : ProposedDestination(source.Qualified());
            Field(out, hasHeader || host.SourceUuencoded ? "decodes to" : "encodes to", DisplayText(proposed));
        }
    }
    if (!console.out.flush()) {
        if (!PipeBroken())
            host.ReportWriteError("standard output");
        return ExitFailed;
    }
    return status;
}

} // namespace zarn::cli
