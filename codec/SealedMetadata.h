#pragma once
// The metadata that encrypted files (method 3 layout 2, method 4) keep inside
// their first chunk in place of the header's clear texts: always 512 bytes,
// so the chunk hides the name's length. These fields, then zero bytes:
//
// | offset | size | content                                                   |
// |--------|------|-----------------------------------------------------------|
// | 0      | 1    | metadata version, 1                                       |
// | 1      | 1    | name length n, 0 to 255                                   |
// | 2      | n    | the stored name (bytes; UTF-8 when typed)                 |
// | 2+n    | 1    | message length m, 0 to 80                                 |
// | 3+n    | m    | the message                                               |
// | 3+n+m  | 2    | DOS date of encoding, little-endian                       |
// | 5+n+m  | 2    | DOS time of encoding, little-endian                       |
// | 7+n+m  | 8    | length of the data before compression, little-endian; all |
// |        |      | bits set when not known (a pipe)                          |
//
// Example: "a.txt" with the message "hi", encoded 15 March 1996 14:07:33,
// 1000 bytes long: 01 05 61 2E 74 78 74 02 68 69 6F 20 F0 70 E8 03 00 00 00 00
// 00 00, then 490 zero bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>

namespace zarn {

inline constexpr std::size_t MetadataSize = 512;
inline constexpr std::uint8_t MetadataVersion = 1;
inline constexpr std::size_t SealedNameLimit = 255;
inline constexpr std::size_t SealedMessageLimit = 80;
inline constexpr std::uint64_t UnknownLength = std::numeric_limits<std::uint64_t>::max();

struct SealedMetadata {
    std::string name;
    std::string message;
    std::uint16_t date = 0;  // MS-DOS date word
    std::uint16_t time = 0;  // MS-DOS time word
    std::uint64_t length = UnknownLength;
};

using MetadataBytes = std::array<std::uint8_t, MetadataSize>;

// The 512 bytes of `metadata`; the name and the message are cut to their
// limits without splitting a UTF-8 character.
MetadataBytes WriteMetadata(const SealedMetadata& metadata);

// False for another version, a length out of bounds or a padding byte not zero.
[[nodiscard]] bool ParseMetadata(std::span<const std::uint8_t, MetadataSize> bytes, SealedMetadata& metadata);

} // namespace zarn
