#pragma once
// Uuencoded text pushed in pieces of any size and read by the rules of
// codec/UuText.h: split into lines, the begin line searched for, then the
// data lines decoded up to "end".

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "codec/UuText.h"

namespace zarn {

// A begin line must start within this many bytes of the text's start, so an
// endless or huge source without one (a run of NUL bytes) is given up early.
inline constexpr std::int64_t BeginLineReach = 1 << 20;

// Lines through a 255-byte window: a line ends at LF, every CR is dropped, a
// byte 0 is kept, and a line longer than the window is taken as several. A
// line is taken once the window from its start is whole or the text has
// ended, so a line may straddle pieces, and a text that a failed read cuts
// off keeps the lines of its last window untaken.
class TextLines {
public:
    // Takes the next line from the front of `text` (moved past it) into
    // `line`; `end`: no text follows `text`. False, all of `text` kept, while
    // the window is not whole. Once the text has ended, every line is empty.
    [[nodiscard]] bool Take(std::span<const unsigned char>& text, bool end, TextLine& line);
    // The text bytes of the lines taken; a last line without LF counts as a whole window.
    std::int64_t Position() const { return position_; }
    // The bytes kept of the next line (below 255).
    std::size_t Pending() const { return kept_; }

private:
    // Takes the line at the start of `window`; the bytes it used.
    std::size_t Split(std::span<const unsigned char> window, TextLine& line);

    std::array<unsigned char, LineWindow> window_ {};
    std::size_t kept_ = 0;
    std::int64_t position_ = 0;
};

class UuTextDecoder {
public:
    // `reach`: the begin line must start within the first `reach` bytes.
    explicit UuTextDecoder(std::int64_t reach = BeginLineReach) : reach_(reach) {}

    enum class Line {
        More,          // all of the piece is taken: the next one, please
        Begin,         // the begin line, naming Name()
        Data,          // a data line of Count() bytes, for Decode()
        End,           // "end": the text is over
        Damaged,       // a line no text holds there, or a text cut short
        NotUuencoded,  // no begin line starts the text (within the reach)
    };
    // Takes lines from the front of `text` (moved past them) up to the next
    // that holds something; `end`: no text follows `text`. Once the text is
    // over, says again how it ended.
    [[nodiscard]] Line Take(std::span<const unsigned char>& text, bool end);
    // Decodes the data line just taken into `out` (room for UuDecodeReach).
    void Decode(unsigned char* out) const { body_.Decode(line_, out); }
    std::size_t Count() const { return body_.Count(); }

    bool Begun() const { return begun_; }
    const std::string& Name() const { return name_; }
    std::int64_t Position() const { return lines_.Position(); }
    std::size_t Pending() const { return lines_.Pending(); }

private:
    std::int64_t reach_;
    TextLines lines_;
    TextLine line_;
    UuBodyDecoder body_;
    std::string name_;
    bool begun_ = false;
    Line state_ = Line::More;  // how the text ended, once it did
};

} // namespace zarn
