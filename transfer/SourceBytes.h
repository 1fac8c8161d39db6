#pragma once
// The data of a source as the transfer consumes it: the input itself, or the
// bytes its uuencoded text holds.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "transfer/Coders.h"
#include "transfer/Failure.h"
#include "transfer/StreamIo.h"

namespace zarn::stream {

class SourceBytes {
public:
    SourceBytes(Input& input, bool uuencoded);

    // Reads up to the data (a uuencoded text's begin line); DamagedUuencode
    // when none starts within BeginLineReach.
    [[nodiscard]] Failure Start();
    // Reads until `count` bytes or the end of the data; `got` holds the count.
    [[nodiscard]] Failure Fill(unsigned char* buffer, std::size_t count, std::size_t& got);
    // What a run that ended with `fault` reports. The steps uudecode the whole
    // text before they look at its data: after a fault of the data, the rest
    // of a uuencoded text is read (and not kept for a second look), and a text
    // that turns out damaged (DamagedUuencode) or cut short (Read) wins.
    [[nodiscard]] Failure TextFirst(Failure fault);
    // The bytes of the input consumed so far.
    std::int64_t Consumed() const { return text_ ? text_->Position() : consumed_; }
    // The begin line's name, once Start found it.
    std::string Name() const { return text_ ? text_->Name() : std::string(); }

private:
    // Reads the next piece of the text and decodes it into `piece_`.
    void ReadText();

    Input& input_;
    std::optional<UuDecodeCoder> text_;
    std::optional<TextPieces> pieces_;
    Piece piece_;            // the bytes the last piece of the text decoded
    std::size_t taken_ = 0;  // those handed out
    std::int64_t consumed_ = 0;
};

} // namespace zarn::stream
