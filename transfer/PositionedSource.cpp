#include "transfer/PositionedSource.h"

#include <algorithm>

namespace zarn::stream {

PositionedSource::PositionedSource(Input& input, std::size_t pieceBytes)
    : input_(input), pieceBytes_(pieceBytes), size_(input.Size())
{
}

Failure PositionedSource::Fill(Piece& piece)
{
    const auto size = static_cast<std::size_t>(std::min<std::int64_t>(size_ - next_, pieceBytes_));
    piece.from = next_;
    piece.bytes.resize(size);
    // As a read in order: a full last piece is followed by an empty one.
    piece.last = size < pieceBytes_;
    next_ += static_cast<std::int64_t>(size);
    return Failure::None;
}

std::vector<CoderStage> PositionedSource::Stages()
{
    return {{false, [this](Piece& piece) {
                 if (piece.bytes.empty())
                     return Failure::None;
                 const std::int64_t got = input_.ReadAt(piece.from, piece.bytes.data(), piece.bytes.size());
                 if (got > 0)
                     consumed_ += got;
                 // Short of the size the input had: it shrank while it was read.
                 return got == static_cast<std::int64_t>(piece.bytes.size()) ? Failure::None : Failure::Read;
             }}};
}

} // namespace zarn::stream
