/*
 * Writes each coded piece at its own offset when the output allows it, and otherwise hands
 * everything to the ordered sink. The front bytes must be written before any piece is placed, as
 * they move the offset at which the pieces start.
 */
#include "transfer/PositionedSink.h"

namespace zarn::stream {

PositionedSink::PositionedSink(Output& output) : output_(output), ordered_(output), positioned_(output.WritesAt())
{
}

Failure PositionedSink::WriteFront(std::span<const unsigned char> bytes)
{
    if (!positioned_)
        return ordered_.WriteFront(bytes);
    if (!output_.WriteAt(next_, bytes))
        return Failure::Write;
    next_ += static_cast<std::int64_t>(bytes.size());
    output_.WrittenTo(next_);
    return Failure::None;
}

Failure PositionedSink::Write(Piece& piece) { return ordered_.Write(piece); }

std::vector<CoderStage> PositionedSink::Stages()
{
    if (!positioned_)
        return PieceSink::Stages();
    return {{true,
             [this](Piece& piece) {
                 // Pieces pass here in order, so a piece's offset is the sum of all sizes before
                 // it: after a 100-byte front, pieces of 50 and 30 bytes get 100 and 150, leaving
                 // 180.
                 piece.at = next_;
                 next_ += static_cast<std::int64_t>(piece.Data().size());
                 return Failure::None;
             }},
            {false,
             [this](Piece& piece) {
                 return output_.WriteAt(piece.at, piece.Data()) ? Failure::None : Failure::Write;
             },
             true},
            {true, [this](Piece& piece) {
                 output_.WrittenTo(piece.at + static_cast<std::int64_t>(piece.Data().size()));
                 return Failure::None;
             }}};
}

} // namespace zarn::stream
