#pragma once
// Uuencoded text above its data lines (codec/UuLineCodec.h), in memory: the
// begin line and its name, the end lines, the data lines with the bytes that
// wait for a whole line, and the reading of a text line by line.
//
// Writing:   begin line, UuLineCarry + AppendUuLines per piece, UuEndLines.
// Reading:   UuBeginSearch takes lines until the begin line, then
//            UuBodyDecoder takes the data lines, the terminator and "end".

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "codec/UuLineCodec.h"

namespace zarn {

inline constexpr std::size_t LineWindow = 255;

// One line as a reader gives it: `length` bytes (CRs removed, a byte 0 kept), then a zero.
struct TextLine {
    std::array<unsigned char, LineWindow + 1> bytes {};
    std::size_t length = 0;

    // The line as a string ends at its first byte 0.
    bool EmptyAsString() const { return bytes[0] == 0; }
};

// The first line of the program's text for `name`: "begin 644 " and the name, CR LF.
// A line end in the name becomes '_', so the begin line stays one line.
std::string UuBeginLine(const std::string& name);
// The last lines of the program's text: the terminator line, "end" and
// `signature` (at most 255 bytes of it) with the version, each with CR LF.
std::string UuEndLines(const std::string& signature);

// Before the begin line: lines opening with a byte 0 pass; the first other
// line is the begin line, or the text is not uuencoded. An empty line, like
// the end of the text, ends the search.
class UuBeginSearch {
public:
    enum class Line { Passed, Begun, NotUuencoded };
    [[nodiscard]] Line Take(const TextLine& line, std::string& name) const;
};

// After the begin line: data lines, then a terminator (a line of length 0 or
// an empty one), then a line that must start with "end". A data line's length
// character gives 1 to 45 bytes and the line holds at least the characters
// they need; any other line is damage, so a wrapped begin line or a cut line
// never yields bytes.
class UuBodyDecoder {
public:
    enum class Line { Data, Terminator, End, Damaged };
    // What `line` is; a data line's byte count is Count().
    [[nodiscard]] Line Take(const TextLine& line);
    std::size_t Count() const { return count_; }
    // Decodes the data line just taken into `out` (room for UuDecodeReach).
    void Decode(const TextLine& line, unsigned char* out) const;

private:
    bool terminated_ = false;
    std::size_t count_ = 0;
};

// The bytes of an unfinished line, handed on from one piece of data to the
// next: every line holds the 45 bytes from a multiple of 45 in the whole text.
class UuLineCarry {
public:
    // Starts the text with `first` (a header, check bytes) before the data.
    explicit UuLineCarry(std::span<const unsigned char> first = {}) : carried_(first.begin(), first.end()) {}
    // Hands the bytes carried so far into `head`, and carries those of
    // `data` (after `head`) that do not fill a line, unless `last`.
    void HandOn(std::span<const unsigned char> data, bool last, std::vector<unsigned char>& head);
    // The bytes of `head` and `data` that the piece's lines hold: whole lines, or all of them when `last`.
    static std::size_t LineBytes(std::size_t total, bool last) { return last ? total : total - total % UuLineBytes; }

private:
    std::vector<unsigned char> carried_;
};

// Appends to `text` the lines of the first `count` bytes of `head` followed
// by `body` (`count` is a multiple of 45 unless it covers both to the end).
void AppendUuLines(std::span<const unsigned char> head, std::span<const unsigned char> body, std::size_t count,
                   std::vector<unsigned char>& text);

} // namespace zarn
