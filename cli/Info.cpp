// info: what the dialog shows about a chosen source.

#include "cli/Commands.h"

#include <cstdio>
#include <ostream>

#include "cli/ConsoleHost.h"
#include "cli/DisplayText.h"
#include "cli/SourceFile.h"
#include "pipeline/Names.h"

namespace zarn::cli {
namespace {

constexpr std::uint16_t NoMessageText = 1001;
// The words of the file-type line.
constexpr std::uint16_t CompressedWord = 3001;
constexpr std::uint16_t UncompressedWord = 3002;
constexpr std::uint16_t UnscrambledWord = 3003;
constexpr std::uint16_t ScrambledWord = 3004;
constexpr std::uint16_t NoHeaderWords = 3005;
constexpr std::uint16_t UnknownCompressionWord = 3012;
constexpr std::uint16_t UnknownScramblingWord = 3013;
constexpr std::uint16_t UuencodedWord = 3014;

// The dialog's file-type line: "compressed scrambled uuencoded", "no ZARN header".
std::string FileTypeLine(ConsoleHost& host, bool hasHeader, const ZarnHeader& header, bool uuencoded)
{
    std::string line;
    if (hasHeader) {
        const std::uint8_t c = header.CompressionMethod;
        const std::uint8_t s = header.ScramblingMethod;
        line = host.LoadString(c == Compressed ? CompressedWord
                               : c == NotCompressed ? UncompressedWord
                                                    : UnknownCompressionWord) +
               " " +
               host.LoadString(s == Scrambled ? ScrambledWord : s == NotScrambled ? UnscrambledWord
                                                                                   : UnknownScramblingWord);
    } else {
        line = host.LoadString(NoHeaderWords);
    }
    if (uuencoded)
        line += " " + host.LoadString(UuencodedWord);
    return line;
}

std::string DateText(const ZarnHeader& header)
{
    platform::LocalTime t = UnpackEncodedAt(header.GetEncodedAt());
    char text[48];
    std::snprintf(text, sizeof text, "%02d.%02d.%02d %02d:%02d:%02d", t.day, t.month, t.year, t.hour, t.minute,
                  t.second);
    return text;
}

void Field(std::ostream& out, const char* label, const std::string& value)
{
    std::string padded = std::string(label) + ":";
    padded.resize(14, ' ');
    out << "  " << padded << value << '\n';
}

} // namespace

int RunInfo(const Options& o, Console& console)
{
    ConsoleHost host(console, false);
    int status = ExitDone;
    bool first = true;
    for (const std::string& operand : o.operands) {
        SourceFile source;
        const int boxesBefore = host.boxesShown;
        ZarnHeader header {};
        const bool opened = source.Open(operand, console, host);
        const bool hasHeader = opened && host.ProbeSource(source.Path(), header);
        if (!opened || host.boxesShown != boxesBefore) {
            status = ExitFailed;
            continue;
        }
        std::ostream& out = console.out;
        if (!first)
            out << '\n';
        first = false;
        out << DisplayText(source.Shown()) << '\n';
        Field(out, "file type", FileTypeLine(host, hasHeader, header, host.SourceUuencoded));
        if (hasHeader) {
            Field(out, "stored name", DisplayText(header.SourceFileNameText()));
            Field(out, "encoded", DateText(header));
            std::string message = header.MessageText();
            Field(out, "message", message.empty() ? host.LoadString(NoMessageText) : DisplayText(message));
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
    console.out.flush();
    return status;
}

} // namespace zarn::cli
