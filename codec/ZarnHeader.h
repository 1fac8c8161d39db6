#pragma once
// The 144-byte record that opens every encoded file; the same bytes in memory
// and on disk, numbers little-endian.
//
// | offset | size | field             | content                                        |
// |--------|------|-------------------|------------------------------------------------|
// | 0      | 4    | Magic             | "ZARN", no terminator, case-sensitive          |
// | 4      | 1    | Reserved1         | 0, not examined                                |
// | 5      | 1    | FormatId          | 1                                              |
// | 6      | 1    | CompressionMethod | 1 compressed, 2 not compressed                 |
// | 7      | 1    | ScramblingMethod  | 1 not scrambled, 2 scrambled, 3 encrypted, 4 to recipients |
// | 8      | 8    | Reserved2         | "CRC1" and the data's CRC-32, or zero bytes    |
// | 16     | 41   | SourceFileName    | base name, <= 40 bytes, zero-filled, inverted  |
// | 57     | 2    | Salt              | 1-65530 when scrambled, else 0                 |
// | 59     | 4    | EncodedAt         | MS-DOS time word (59-60), date word (61-62)    |
// | 63     | 81   | Message           | <= 80 bytes, zero-filled, inverted             |
//
// Reserved2 holds the check for methods 1 and 2: "CRC1", then the CRC-32 of
// the data before compression and scrambling, little-endian. Other readers
// skip it; files without the tag are not checked. Method 3 leaves it zero.
//
// Example: encoded at 14:07:33 on 15 March 1996, EncodedAt holds F0 70 6F 20
// (time 14*2048 + 7*32 + 33/2 = 0x70F0, date 16*512 + 3*32 + 15 = 0x206F).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "codec/Constants.h"
#include "codec/DateTime.h"

namespace zarn {

inline constexpr std::array<char, 4> HeaderMagic = {'Z', 'A', 'R', 'N'};
inline constexpr std::uint8_t CurrentFormatId = 1;
inline constexpr std::uint8_t Compressed = 1;
inline constexpr std::uint8_t NotCompressed = 2;
inline constexpr std::uint8_t NotScrambled = 1;
inline constexpr std::uint8_t Scrambled = 2;
inline constexpr std::uint8_t Encrypted = 3;
inline constexpr std::uint8_t ToRecipients = 4;  // encrypted to public keys
inline constexpr std::array<std::uint8_t, 4> CheckTag = {'C', 'R', 'C', '1'};
inline constexpr std::size_t SourceFileNameSize = 41;
inline constexpr std::size_t MessageSize = 81;

struct ZarnHeader {
    std::array<char, 4> Magic {};
    std::uint8_t Reserved1 = 0;
    std::uint8_t FormatId = 0;
    std::uint8_t CompressionMethod = 0;
    std::uint8_t ScramblingMethod = 0;
    std::array<std::uint8_t, 8> Reserved2 {};
    std::array<char, SourceFileNameSize> SourceFileName {};
    std::array<std::uint8_t, 2> Salt {};
    std::array<std::uint8_t, 4> EncodedAt {};
    std::array<char, MessageSize> Message {};

    std::uint16_t GetSalt() const;
    void SetSalt(std::uint16_t salt);
    std::uint32_t GetEncodedAt() const;
    void SetEncodedAt(std::uint32_t packed);
    // The CRC-32 stored after the "CRC1" tag; nothing when the tag is absent.
    std::optional<std::uint32_t> StoredCheck() const;
    // Stores the tag and `crc` in Reserved2.
    void SetStoredCheck(std::uint32_t crc);
    // A text field of the plain form, never beyond the field. A byte 0xFF,
    // stored as a zero, is read back whole, except at the text's end, where
    // its zero cannot be told from the padding.
    static std::string FieldText(const char* field, std::size_t size);
    std::string SourceFileNameText() const { return FieldText(SourceFileName.data(), SourceFileNameSize); }
    std::string MessageText() const { return FieldText(Message.data(), MessageSize); }
};
static_assert(sizeof(ZarnHeader) == HeaderSize, "the header has no gaps");

// Flips every bit of each byte before the first zero byte, within `size` bytes.
void InvertString(char* text, std::size_t size);

// The header as the file stores it, from the form ReadHeader gives (texts plain),
// and back: the texts' inversion is its own inverse.
ZarnHeader StoredForm(const ZarnHeader& read);
inline ZarnHeader PlainForm(const ZarnHeader& stored) { return StoredForm(stored); }

// MS-DOS packed date and time: date word << 16 | time word; seconds halve.
std::uint32_t PackEncodedAt(const DateTime& time);
DateTime UnpackEncodedAt(std::uint32_t packed);

// The header the encode pipeline writes: texts cut to their fields (see
// CutAtCharacter) and inverted, EncodedAt as given (packed).
ZarnHeader FillHeader(bool compressed, bool scrambled, std::uint16_t salt,
                      std::string_view sourceBaseName, std::string_view message, std::uint32_t encodedAt);

// `text` cut to at most `limit` bytes; valid UTF-8 without splitting a
// character, other bytes (Windows-1252) at `limit` exactly.
std::string CutAtCharacter(std::string_view text, std::size_t limit);

} // namespace zarn
