/*
 * Converts the header's fields between their stored bytes and usable values. Numbers are put
 * together byte by byte, so the result does not depend on the machine's byte order; texts are
 * zero-filled and bit-inverted. FillHeader builds a header already in stored form, cutting and
 * inverting its texts through StoreText, and leaves Reserved2 zero, so a check has to be added
 * afterwards with SetStoredCheck. For reading, StoredForm turns the texts plain again and
 * FieldText then extracts them.
 */
#include "codec/ZarnHeader.h"

#include <algorithm>
#include <cstring>

#include "codec/Utf8.h"

namespace zarn {

std::uint16_t ZarnHeader::GetSalt() const { return static_cast<std::uint16_t>(Salt[0] | Salt[1] << 8); }

void ZarnHeader::SetSalt(std::uint16_t salt)
{
    Salt = {static_cast<std::uint8_t>(salt), static_cast<std::uint8_t>(salt >> 8)};
}

std::uint32_t ZarnHeader::GetEncodedAt() const
{
    // Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more shifted by
    // 24 would reach the sign bit.
    return static_cast<std::uint32_t>(EncodedAt[0]) | static_cast<std::uint32_t>(EncodedAt[1]) << 8 |
           static_cast<std::uint32_t>(EncodedAt[2]) << 16 | static_cast<std::uint32_t>(EncodedAt[3]) << 24;
}

void ZarnHeader::SetEncodedAt(std::uint32_t packed)
{
    for (int i = 0; i < 4; ++i)
        EncodedAt[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(packed >> (8 * i));
}

std::optional<std::uint32_t> ZarnHeader::StoredCheck() const
{
    // Without the tag the last four bytes mean nothing, so a zero Reserved2 gives no value rather
    // than a CRC of 0.
    if (!std::equal(CheckTag.begin(), CheckTag.end(), Reserved2.begin()))
        return std::nullopt;
    std::uint32_t crc = 0;
    for (int i = 0; i < 4; ++i)
        crc |= static_cast<std::uint32_t>(Reserved2[static_cast<std::size_t>(4 + i)]) << (8 * i);
    return crc;
}

void ZarnHeader::SetStoredCheck(std::uint32_t crc)
{
    std::copy(CheckTag.begin(), CheckTag.end(), Reserved2.begin());
    for (int i = 0; i < 4; ++i)
        Reserved2[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(crc >> (8 * i));
}

std::string ZarnHeader::FieldText(const char* field, std::size_t size)
{
    const char* end = std::find(field, field + size, '\0');
    std::string text(field, end);
    // The plain form stops at the stored form's first zero. Stored bytes after
    // it mean that zero held a byte 0xFF: the text runs on, inverted, to the
    // field's zero padding (a stored 0xFF, which no text holds, ends it too).
    const char* last = field + size;
    while (last > end && last[-1] == '\0')
        --last;
    // Example: the bytes 41 FF 42 are stored as BE 00 BD. Inverting back stops at the zero and
    // gives 41 00 BD, from which this loop restores FF for the zero and 42 for BD.
    for (const char* p = end; p < last; ++p) {
        if (p > end && static_cast<unsigned char>(*p) == 0xFF)
            break;
        text += *p == '\0' ? '\xFF' : static_cast<char>(~static_cast<unsigned char>(*p));
    }
    return text;
}

void InvertString(char* text, std::size_t size)
{
    // Each byte is tested before it is flipped, so a 0xFF that turns into zero does not end the
    // pass that stores it.
    for (std::size_t i = 0; i < size && text[i] != '\0'; ++i)
        text[i] = static_cast<char>(~static_cast<unsigned char>(text[i]));
}

ZarnHeader StoredForm(const ZarnHeader& read)
{
    ZarnHeader stored = read;
    InvertString(stored.SourceFileName.data(), SourceFileNameSize);
    InvertString(stored.Message.data(), MessageSize);
    return stored;
}

std::uint32_t PackEncodedAt(const DateTime& t)
{
    // Years are held as seven bits from 1980, so 1980 to 2107 survive; the mask wraps others.
    auto time = static_cast<std::uint32_t>(t.hour * 2048 + t.minute * 32 + t.second / 2) & 0xFFFF;
    auto date = static_cast<std::uint32_t>((t.year - 1980) * 512 + t.month * 32 + t.day) & 0xFFFF;
    return date << 16 | time;
}

DateTime UnpackEncodedAt(std::uint32_t packed)
{
    std::uint32_t date = packed >> 16;
    std::uint32_t time = packed & 0xFFFF;
    DateTime t;
    t.year = static_cast<int>(date >> 9) + 1980;
    t.month = static_cast<int>((date >> 5) & 15);
    t.day = static_cast<int>(date & 31);
    t.hour = static_cast<int>(time >> 11);
    t.minute = static_cast<int>((time >> 5) & 63);
    // Packing dropped the lowest bit: 33 seconds are stored as 16 and come back as 32.
    t.second = static_cast<int>(time & 31) * 2;
    return t;
}

std::string CutAtCharacter(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit)
        return std::string(text);
    // The text is longer than the limit here, so text[end] is a valid read. Example: 61 C3 A9 with
    // limit 2 starts on the continuation byte A9, steps back to C3 and keeps only 61.
    std::size_t end = limit;
    // In UTF-8, step back over continuation bytes so a character is not split;
    // other bytes (Windows-1252) are cut at the limit itself.
    if (IsUtf8(text))
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
    return std::string(text.substr(0, end));
}

namespace {
void StoreText(char* field, std::size_t size, std::string_view text)
{
    // One byte less than the field leaves a closing zero, where the inversion stops and the
    // padding stays zero.
    std::string cut = CutAtCharacter(text, size - 1);
    std::memset(field, 0, size);
    std::memcpy(field, cut.data(), cut.size());
    InvertString(field, size);
}
} // namespace

ZarnHeader FillHeader(bool compressed, bool scrambled, std::uint16_t salt,
                      std::string_view sourceBaseName, std::string_view message, std::uint32_t encodedAt)
{
    ZarnHeader header;
    header.CompressionMethod = compressed ? Compressed : NotCompressed;
    header.ScramblingMethod = scrambled ? Scrambled : NotScrambled;
    header.SetSalt(scrambled ? salt : 0);
    header.SetEncodedAt(encodedAt);
    header.Magic = HeaderMagic;
    header.Reserved1 = 0;
    header.FormatId = CurrentFormatId;
    StoreText(header.SourceFileName.data(), SourceFileNameSize, sourceBaseName);
    StoreText(header.Message.data(), MessageSize, message);
    return header;
}

} // namespace zarn
