#pragma once
// The data lines of uuencoded text, in memory.
//
// A line holding n bytes (1 to 45) is a length character of value n, then
// the bytes in groups of three, b0 b1 b2, each as four 6-bit values
//     b0>>2, (b0&3)<<4 | b1>>4, (b1&15)<<2 | b2>>6, b2&63
// written as value + 32, with the grave accent for 0. The last group keeps
// only the characters it needs: 2 for one byte, 3 for two. On reading, a data
// character c stands for (c - 32) mod 64; the length character must be one of
// ' ' to 'M' or the grave accent. Example: "abc" is the line "#86)C".

#include <cstddef>

namespace zarn {

inline constexpr std::size_t UuLineBytes = 45;
// The longest data line written: length character, 60 characters, CR LF.
inline constexpr std::size_t UuMaxLineText = 1 + 60 + 2;

constexpr unsigned char UuCharacter(unsigned value)
{
    return value == 0 ? '`' : static_cast<unsigned char>(value + 32);
}
// (c - 32) mod 64, which is (c XOR 32) mod 64.
constexpr unsigned UuValue(unsigned char c) { return (c ^ 32u) & 63u; }
// The byte count a data line's first character gives: 0 to 45 for ' ' to 'M',
// 0 for the grave accent, -1 for any other character (no line holds that).
constexpr int UuLineCount(unsigned char c)
{
    return c == '`' ? 0 : c >= ' ' && c <= ' ' + static_cast<int>(UuLineBytes) ? c - ' ' : -1;
}
// The characters after the length character that hold `count` bytes.
constexpr std::size_t UuGroupChars(std::size_t count) { return count / 3 * 4 + (count % 3 ? count % 3 + 1 : 0); }

// Writes the data line for `count` bytes (1 to 45), CR LF included, to `out`
// (room for UuMaxLineText); returns its length. `bytes` holds zeros after the
// count up to a whole group.
std::size_t EncodeUuLine(const unsigned char* bytes, std::size_t count, unsigned char* out);
// The same without processor-specific instructions.
std::size_t EncodeUuLinePortable(const unsigned char* bytes, std::size_t count, unsigned char* out);

// Decodes `count` bytes (1 to 63) from `chars`, the UuGroupChars(count)
// characters after the length character. Reads up to UuDecodeReach
// characters and writes up to UuDecodeReach bytes; those past the count
// mean nothing.
inline constexpr std::size_t UuDecodeReach = 96;
void DecodeUuLine(const unsigned char* chars, std::size_t count, unsigned char* out);
// The same without processor-specific instructions.
void DecodeUuLinePortable(const unsigned char* chars, std::size_t count, unsigned char* out);

} // namespace zarn
