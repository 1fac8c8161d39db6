/*
 * Puts an analysed header into words for display. FileTypeLine picks string numbers by the
 * header's two method bytes and joins the texts StringText returns for them, while EncodedAtText
 * unpacks the stored date and formats it. Both only read the header and return a new string.
 */
#include "app/SourceDescription.h"

#include <cstdint>
#include <cstdio>

#include "transfer/StringTable.h"

namespace zarn {
namespace {

// The words of the file-type line.
constexpr std::uint16_t CompressedWord = 3001;
// These numbers must match the entries of the string table; they are not consecutive, going from
// 3005 to 3012.
constexpr std::uint16_t UncompressedWord = 3002;
constexpr std::uint16_t UnscrambledWord = 3003;
constexpr std::uint16_t ScrambledWord = 3004;
constexpr std::uint16_t NoHeaderWords = 3005;
constexpr std::uint16_t UnknownCompressionWord = 3012;
constexpr std::uint16_t UnknownScramblingWord = 3013;
constexpr std::uint16_t UuencodedWord = 3014;
constexpr std::uint16_t EncryptedWord = 3015;
constexpr std::uint16_t ToRecipientsWords = 3016;

} // namespace

std::string FileTypeLine(bool hasHeader, const ZarnHeader& header, bool uuencoded)
{
    std::string line;
    // Without a header the method bytes are not looked at, so the caller may pass a header that
    // was never filled.
    if (hasHeader) {
        const std::uint8_t c = header.CompressionMethod;
        const std::uint8_t s = header.ScramblingMethod;
        // The last branch of each choice catches every other value, so a new method shows as
        // unknown until it gets a word and a branch here.
        line = StringText(c == Compressed ? CompressedWord : c == NotCompressed ? UncompressedWord
                                                                                : UnknownCompressionWord) +
               " " +
               StringText(s == Scrambled     ? ScrambledWord
                          : s == NotScrambled ? UnscrambledWord
                          : s == Encrypted    ? EncryptedWord
                          : s == ToRecipients ? ToRecipientsWords
                                              : UnknownScramblingWord);
    } else {
        line = StringText(NoHeaderWords);
    }
    if (uuencoded)
        line += " " + StringText(UuencodedWord);
    return line;
}

std::string EncodedAtText(const ZarnHeader& header)
{
    DateTime t = UnpackEncodedAt(header.GetEncodedAt());
    char text[64];
    // %02d sets a least width, not a limit: day 7 gives "07", while year 2024 keeps its four
    // digits.
    std::snprintf(text, sizeof text, "%02d.%02d.%02d %02d:%02d:%02d", t.day, t.month, t.year, t.hour, t.minute,
                  t.second);
    return text;
}

} // namespace zarn
