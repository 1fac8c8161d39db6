// info: what the dialog shows about a chosen source, and its sizes; with
// --json one object a line.

#include "cli/Commands.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <ostream>
#include <sstream>
#include <vector>

#include "cli/ConsoleHost.h"
#include "cli/DisplayText.h"
#include "cli/Json.h"
#include "cli/Signals.h"
#include "cli/Keys.h"
#include "cli/Passphrase.h"
#include "cli/StreamSource.h"
#include "cli/Texts.h"
#include "codec/Encryption.h"
#include "codec/Recipients.h"
#include "codec/Scrambling.h"
#include "transfer/DialogTexts.h"
#include "transfer/Failure.h"
#include "transfer/FileKeys.h"
#include "transfer/SealedPeek.h"
#include "transfer/SourceBytes.h"
#include "transfer/Names.h"
#include "app/SourceDescription.h"

namespace zarn::cli {
namespace {


// Characters of UTF-8 text.
std::size_t DisplayColumns(const std::string& text);

// The labels of info's lines, in the user's language, and the column their values start at.
struct Labels {
    // The member initialisers run before this body, so the labels are already translated and width
    // starts at 14. The 2 leaves room for the colon and one blank: a label of 10 columns keeps the
    // 14, one of 15 raises it to 17.
    Labels()
    {
        for (const std::string* label : {&fileType, &size, &dataSize, &storedName, &encoded, &message,
                                         &protection, &check, &recipients, &beginLine, &decodesTo, &encodesTo})
            width = std::max(width, DisplayColumns(*label) + 2);
    }
    std::string fileType = Tr("file type"), size = Tr("size"), dataSize = Tr("data size"),
                storedName = Tr("stored name"), encoded = Tr("encoded"), message = Tr("message"),
                protection = Tr("protection"), check = Tr("check"), recipients = Tr("recipients"),
                beginLine = Tr("begin line"), decodesTo = Tr("decodes to"), encodesTo = Tr("encodes to");
    std::size_t width = 14;
};

// Characters of UTF-8 text.
std::size_t DisplayColumns(const std::string& text)
{
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx in binary), so a character
    // counts once however many bytes it takes: "Größe" has 7 bytes and gives 5.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void Field(std::ostream& out, const Labels& labels, const std::string& label, const std::string& value)
{
    const std::string padded = label + ":";
    // The min keeps the unsigned subtraction from wrapping when a label is wider than the column;
    // no blanks follow it then. With a width of 14, "size:" takes 5 columns and gets 9 blanks.
    out << "  " << padded << std::string(labels.width - std::min(labels.width, DisplayColumns(padded)), ' ') << value
        << '\n';
}

// How the data is protected, by the header's scrambling method.
std::string MethodText(std::uint8_t method)
{
    switch (method) {
    case NotScrambled: return Tr("none");
    case Scrambled: return Tr("scrambled (not encryption)");
    case Encrypted: return Tr("encrypted (Argon2id, XChaCha20-Poly1305)");
    case ToRecipients: return Tr("encrypted to recipients (X25519, XChaCha20-Poly1305)");
    default: return Tr("unknown (%s)", {std::to_string(method)});
    }
}

std::string CheckText(const ZarnHeader& header)
{
    if (auto crc = header.StoredCheck()) {
        // Eight digits with leading zeros, so 0xAB3 shows as 00000AB3.
        char text[32];
        std::snprintf(text, sizeof text, "CRC-32 %08X", static_cast<unsigned>(*crc));
        return text;
    }
    // Without a stored CRC the two encrypting methods still have their data authenticated, so only
    // the others are said to have no check.
    return header.ScramblingMethod == Encrypted || header.ScramblingMethod == ToRecipients ? Tr("authenticated chunks")
                                                                                         : Tr("none stored");
}

// The keys that open sealed texts: the passphrase of the options (method 3)
// and the identities of -i (method 4), each taken once, when first needed.
class SealedKeys {
public:
    SealedKeys(const Options& o, Console& console) : o_(o), console_(console), passphrase_(o, console) {}

    // Tells only that some key was given, not that it suits the source; Open picks by method and
    // returns nothing when the fitting kind is missing.
    bool Given(const Options& o) const { return o.passphraseFrom != PassphraseFrom::None || !o.identities.empty(); }

    // The sealed metadata of `source`; nothing (reported) when it cannot be opened.
    std::optional<SealedMetadata> Open(StreamSource& source, ConsoleHost& host)
    {
        // The header's method decides which key is filled in. A source whose kind of key was not
        // given leaves failed alone, while a key that could not be had, or that did not open the
        // data, sets it.
        FileKeys keys;
        if (source.Kind().header.ScramblingMethod == ToRecipients) {
            if (o_.identities.empty())
                return std::nullopt;
            int exit = ExitFailed;
            // The loaded identities stay for the sources that follow. After a failed load the
            // pointer is still null, so the next such source tries again.
            if (!identities_)
                identities_ = LoadIdentities(o_, console_, host, exit);
            // Once true, failed stays true, so a later success does not hide an earlier failure
            // from the exit status.
            failed = failed || !identities_;
            if (!identities_)
                return std::nullopt;
            keys.identities = *identities_;
        } else {
            if (o_.passphraseFrom == PassphraseFrom::None)
                return std::nullopt;
            const std::string* passphrase = passphrase_.Get(host, false);
            // A null pointer means the passphrase could not be had and counts as a failure; an
            // empty one returns nothing without setting failed.
            failed = failed || !passphrase;
            if (!passphrase || passphrase->empty())
                return std::nullopt;
            keys.passphrase = *passphrase;
        }
        stream::Peeked peeked;
        const Failure fault = source.SecondLook([&](stream::Input& input) {
            return stream::PeekSealed(input, source.Kind().uuencoded, keys, peeked);
        });
        if (fault != Failure::None) {
            host.ShowAbout(source.Shown(), fault);
            failed = true;
            return std::nullopt;
        }
        // A peek can succeed and still find no sealed texts; this is not a failure and is not
        // reported.
        if (!peeked.sealed)
            return std::nullopt;
        return peeked.metadata;
    }

    bool failed = false;  // a key could not be had, or opened nothing (reported)

private:
    const Options& o_;
    Console& console_;
    CommandPassphrase passphrase_;
    // Null until a source encrypted to recipients first needs them.
    std::shared_ptr<const std::vector<KeyPair>> identities_;
};

// What one source is, as info tells it.
struct Facts {
    bool hasHeader = false;
    bool uuencoded = false;
    ZarnHeader header {};
    std::string beginLineName;
    // For the file size, the data size and the recipients, -1 means not known and leaves the line
    // or the JSON member out; 0 is a real value and is shown.
    std::int64_t fileSize = -1;
    std::int64_t dataSize = -1;     // the data before compression, where the file tells it
    bool sealed = false;            // name, date and message lie encrypted in the data
    std::int64_t recipients = -1;
    std::string proposed;           // the output without -o; "" for standard input
    std::optional<SealedMetadata> opened;  // the sealed texts, opened with the key given
};

// The bytes behind the header that say how the encrypted data is laid out
// (of the uudecoded data when the source is uuencoded).
void ReadLayout(stream::Input& input, Facts& facts)
{
    const std::uint8_t method = facts.header.ScramblingMethod;
    if (method != Encrypted && method != ToRecipients)
        return;
    // The bytes up to HeaderSize + 2 are read below, so RecipientsCountSize must be at least 3.
    // The layout byte comes first, the count follows in two bytes.
    unsigned char bytes[HeaderSize + RecipientsCountSize] = {};
    std::size_t have = 0;
    stream::SourceBytes data(input, facts.uuencoded);
    // Start has to succeed before Fill is tried, and at least one byte behind the header is needed
    // for the layout. On a failure or a shorter source the facts keep their defaults: not sealed,
    // and recipients at -1.
    if (data.Start() != Failure::None || data.Fill(bytes, sizeof bytes, have) != Failure::None ||
        have <= HeaderSize)
        return;
    // A source encrypted to recipients counts as sealed whatever its layout byte says; one with a
    // passphrase only when that byte is EncryptionLayout.
    facts.sealed = method == ToRecipients || bytes[HeaderSize] == EncryptionLayout;
    // The low byte comes first: 0x03 followed by 0x01 gives 3 + 256 = 259. A source cut off within
    // the count keeps -1.
    if (method == ToRecipients && have == sizeof bytes)
        facts.recipients = bytes[HeaderSize + 1] | bytes[HeaderSize + 2] << 8;
}

Facts Gather(StreamSource& source, ConsoleHost& host, const Options& o, SealedKeys& keys)
{
    Facts facts;
    const SourceAnalysis& kind = source.Kind();
    facts.hasHeader = kind.hasHeader;
    facts.uuencoded = kind.uuencoded;
    facts.header = kind.header;
    facts.beginLineName = kind.beginLineName;
    facts.fileSize = source.Input().Size();
    const ZarnHeader& header = facts.header;
    // The size of the data follows from that of the file only when the bytes behind the header are
    // neither compressed nor uuencoded. With 100 bytes behind the header, an unscrambled source
    // holds 100 bytes of data and a scrambled one 100 less ScrambleCheckSize. Encrypted sources
    // keep -1 here.
    if (facts.hasHeader && !facts.uuencoded && facts.fileSize >= static_cast<std::int64_t>(HeaderSize) &&
        header.CompressionMethod == NotCompressed) {
        const std::int64_t behind = facts.fileSize - static_cast<std::int64_t>(HeaderSize);
        if (header.ScramblingMethod == NotScrambled)
            facts.dataSize = behind;
        else if (header.ScramblingMethod == Scrambled && behind >= static_cast<std::int64_t>(ScrambleCheckSize))
            facts.dataSize = behind - static_cast<std::int64_t>(ScrambleCheckSize);
    }
    // ReadLayout sets facts.sealed, which the steps below depend on, so it has to run before a key
    // is tried or a name is proposed.
    if (facts.hasHeader)
        source.SecondLook([&facts](stream::Input& input) {
            ReadLayout(input, facts);
            return true;
        });
    // The keys are touched only for a sealed source, so a passphrase is not asked for when the
    // texts are readable without one.
    if (facts.sealed && keys.Given(o))
        facts.opened = keys.Open(source, host);
    // The length of an encrypted source is known only once its metadata is open; UnknownLength
    // leaves dataSize as it was.
    if (facts.opened && facts.opened->length != UnknownLength)
        facts.dataSize = static_cast<std::int64_t>(facts.opened->length);
    if (!source.FromStandardInput()) {
        // Names from inside a file pass through SafeFileName before they become a path, with the
        // source's own last component as the fallback. The order of the tests matters: an opened
        // source is also sealed, and a sealed one also has a header, so the narrower case must
        // come first.
        std::string fallback = LastComponent(source.Qualified());
        // A sealed name shows only with its key: decode writes that one, not the fallback.
        facts.proposed = facts.opened  ? QualifyPath(SafeFileName(facts.opened->name, fallback))
                         : facts.sealed    ? std::string()
                         : facts.hasHeader ? QualifyPath(SafeFileName(header.SourceFileNameText(), fallback))
                         : facts.uuencoded ? QualifyPath(SafeFileName(facts.beginLineName, fallback))
                                           : ProposedDestination(source.Qualified());
    }
    return facts;
}

void PrintText(std::ostream& out, const StreamSource& source, const Facts& facts, ConsoleHost& host)
{
    const Labels l;
    const ZarnHeader& header = facts.header;
    out << DisplayText(source.Shown()) << '\n';
    Field(out, l, l.fileType, FileTypeLine(facts.hasHeader, header, facts.uuencoded));
    if (facts.fileSize >= 0)
        Field(out, l, l.size, Tr("%s bytes", {std::to_string(facts.fileSize)}));
    if (facts.dataSize >= 0)
        Field(out, l, l.dataSize, Tr("%s bytes", {std::to_string(facts.dataSize)}));
    // A source can be sealed without being opened, so this test comes first and the branch below
    // handles both unsealed and still sealed texts.
    if (facts.hasHeader && facts.opened) {
        // Kept inside the encrypted data, shown with its key.
        ZarnHeader dated {};
        // The date goes into the upper 16 bits and the time into the lower: 0x5A21 and 0x6000 give
        // 0x5A216000. Casting before the shift keeps the arithmetic unsigned. The empty header
        // serves only to reuse EncodedAtText.
        dated.SetEncodedAt(static_cast<std::uint32_t>(facts.opened->date) << 16 | facts.opened->time);
        Field(out, l, l.storedName, DisplayText(facts.opened->name));
        Field(out, l, l.encoded, EncodedAtText(dated));
        const std::string& message = facts.opened->message;
        Field(out, l, l.message, message.empty() ? host.LoadString(NoMessageText) : DisplayText(message));
    } else if (facts.hasHeader) {
        // Sealed lines are kept with this word as their value, so the reader sees that the texts
        // exist but need a key.
        const std::string sealed = Tr(SealedWord);
        Field(out, l, l.storedName, facts.sealed ? sealed : DisplayText(header.SourceFileNameText()));
        Field(out, l, l.encoded, facts.sealed ? sealed : EncodedAtText(header));
        std::string message = header.MessageText();
        Field(out, l, l.message, facts.sealed ? sealed
                                 : message.empty() ? host.LoadString(NoMessageText) : DisplayText(message));
    }
    if (facts.hasHeader) {
        Field(out, l, l.protection, MethodText(header.ScramblingMethod));
        Field(out, l, l.check, CheckText(header));
        if (facts.recipients >= 0)
            Field(out, l, l.recipients, std::to_string(facts.recipients));
    }
    if (facts.uuencoded)
        Field(out, l, l.beginLine, DisplayText(facts.beginLineName));
    // A source with a header or a begin line would be decoded, a plain one encoded, hence the
    // choice of label. An empty proposal for a sealed file means that its name is still hidden,
    // which the other branch says.
    if (!facts.proposed.empty())
        Field(out, l, facts.hasHeader || facts.uuencoded ? l.decodesTo : l.encodesTo, DisplayText(facts.proposed));
    else if (facts.sealed && !facts.opened && !source.FromStandardInput())
        Field(out, l, l.decodesTo, Tr("the sealed name (opened with the passphrase or -i)"));
}

// "yyyy-mm-ddThh:mm:ss" of the header's date, or "" when it holds none.
std::string IsoDate(const ZarnHeader& header)
{
    const DateTime t = UnpackEncodedAt(header.GetEncodedAt());
    // A month outside 1 to 12 or a day of 0 is no date; the empty result makes JsonLine leave the
    // member out. A valid one reads like 2021-03-05T07:08:09, padded with zeros so that such texts
    // sort by time.
    if (t.month < 1 || t.month > 12 || t.day < 1)
        return {};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

std::string JsonLine(const std::string& operand, const Facts& facts)
{
    const ZarnHeader& header = facts.header;
    JsonObject object;
    // Unlike in PrintText, the values are added without DisplayText, so control characters in them
    // are not replaced by '?' on the way to JsonObject.
    object.Add("file", operand);
    object.Add("kind", facts.hasHeader ? "zarn" : facts.uuencoded ? "uuencoded" : "plain");
    if (facts.hasHeader) {
        // Lists what was applied, in the order compression, protection, uuencoding. A source that
        // is compressed, encrypted and uuencoded gives three entries; one with a header and none
        // of these gives an empty list.
        std::vector<std::string> methods;
        const std::uint8_t compression = header.CompressionMethod;
        if (compression == Compressed)
            methods.emplace_back("compressed");
        else if (compression != NotCompressed)
            methods.emplace_back("unknown-compression");
        const std::uint8_t protection = header.ScramblingMethod;
        const char* protectionName = protection == NotScrambled ? "none"
                                     : protection == Scrambled  ? "scrambled"
                                     : protection == Encrypted  ? "encrypted"
                                     : protection == ToRecipients ? "recipients"
                                                                : "unknown";
        // Both kinds of encryption become "encrypted" in this list; only the protection member
        // tells a passphrase from recipients.
        if (protection == Scrambled)
            methods.emplace_back("scrambled");
        else if (protection == Encrypted || protection == ToRecipients)
            methods.emplace_back("encrypted");
        else if (protection != NotScrambled)
            methods.emplace_back("unknown-protection");
        if (facts.uuencoded)
            methods.emplace_back("uuencoded");
        object.Add("methods", methods);
        object.Add("protection", protectionName);
        if (auto crc = header.StoredCheck()) {
            char text[16];
            // Lower case here, unlike the upper case of CheckText: 0xAB3 gives 00000ab3. Eight
            // digits and the closing null fit the 16 bytes.
            std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(*crc));
            object.Add("check", "crc32").Add("crc32", text);
        } else {
            object.Add("check", protection == Encrypted || protection == ToRecipients ? "authenticated" : "none");
        }
        if (facts.opened) {
            ZarnHeader dated {};
            dated.SetEncodedAt(static_cast<std::uint32_t>(facts.opened->date) << 16 | facts.opened->time);
            object.Add("stored_name", facts.opened->name);
            if (std::string date = IsoDate(dated); !date.empty())
                object.Add("date", date);
            object.Add("message", facts.opened->message);
        } else if (facts.sealed) {
            // Names the members that a key would reveal, so a consumer can tell a hidden text from
            // one that is empty.
            object.Add("sealed", std::vector<std::string> {"stored_name", "date", "message"});
        } else {
            object.Add("stored_name", header.SourceFileNameText());
            if (std::string date = IsoDate(header); !date.empty())
                object.Add("date", date);
            object.Add("message", header.MessageText());
        }
        if (facts.recipients >= 0)
            object.Add("recipients", facts.recipients);
    } else {
        // This constructor takes a count and a value: one "uuencoded" or none, so a plain source
        // still has the member, as an empty list.
        object.Add("methods", std::vector<std::string>(facts.uuencoded ? 1 : 0, "uuencoded"));
    }
    if (facts.uuencoded)
        object.Add("begin_name", facts.beginLineName);
    // The sizes object is added even when neither size is known.
    JsonObject sizes;
    if (facts.fileSize >= 0)
        sizes.Add("file", facts.fileSize);
    if (facts.dataSize >= 0)
        sizes.Add("data", facts.dataSize);
    object.Add("sizes", sizes);
    if (!facts.proposed.empty())
        object.Add("output", facts.proposed);
    return object.Text();
}

} // namespace

int RunInfo(const Options& o, Console& console)
{
    // This host writes to the real console in both modes. Gather gets it instead of sourceHost, so
    // with --json a key that opens nothing is reported on standard error while the source still
    // gets its ordinary line.
    ConsoleHost host(console, false);
    SealedKeys keys(o, console);
    int status = ExitDone;
    bool first = true;
    for (const std::string& operand : o.operands) {
        // Leaving the loop instead of returning leads to the flush below, where a failed output
        // gives ExitFailed without a report.
        if (PipeBroken())
            break;
        // Read once, from the first bytes: a pipe is probed without a copy. With --json
        // a source that fails gets a line too, its message under "error".
        std::ostringstream said;
        // Same input and output as the real console, but errors land in the string. The host keeps
        // a reference to its console, and that one to the string, so the three must be declared in
        // this order.
        Console capture(console.in, console.out, said);
        ConsoleHost sourceHost(o.json ? capture : console, false);
        StreamSource source;
        if (!source.Open(operand, console, sourceHost) || !source.Probe(sourceHost)) {
            status = ExitFailed;
            if (o.json) {
                std::string error = said.str();
                // The captured message still reaches standard error; the JSON line comes in
                // addition to it.
                console.err << error << std::flush;
                // The prefix is 10 characters long and is removed only at the start. Line ends are
                // removed only at the back, so several messages stay separated by theirs.
                if (error.starts_with("zarn-cli: "))
                    error.erase(0, 10);
                while (!error.empty() && error.back() == '\n')
                    error.pop_back();
                console.out << JsonObject().Add("file", operand).Add("error", error).Text() << '\n';
            }
            continue;
        }
        const Facts facts = Gather(source, host, o, keys);
        std::ostream& out = console.out;
        if (o.json) {
            out << JsonLine(operand, facts) << '\n';
            continue;
        }
        // first is cleared only once a source is printed, so operands that failed before it cause
        // no blank line at the top.
        if (!first)
            out << '\n';
        first = false;
        PrintText(out, source, facts, host);
    }
    // Checked after the loop because Open sets it while facts are gathered: a source whose key
    // failed is still shown, but the exit status tells of it.
    if (keys.failed)
        status = ExitFailed;
    // Buffered output may fail only now, so the flush has to come before the status is returned. A
    // reader that went away is not reported, but the status is still ExitFailed.
    if (!console.out.flush()) {
        if (!PipeBroken())
            host.ReportWriteError(Tr("standard output"));
        return ExitFailed;
    }
    return status;
}

} // namespace zarn::cli
