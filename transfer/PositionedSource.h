#pragma once
// A stream's Input read piece by piece at each piece's offset, on the thread
// that codes it, when the input takes reads at offsets (a regular file of a
// known size): a stage in order gives each piece its place and size, the
// reads then go on many threads at once. The data is the input's first
// Size() bytes, cut as an input read in order would be: a source that grew
// while it was read gives the bytes it had, one that shrank fails its read.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "transfer/Engine.h"
#include "transfer/StreamIo.h"

namespace zarn::stream {

class PositionedSource final : public PieceSource {
public:
    // Pieces of `pieceBytes` from `input`, which ReadsAt().
    PositionedSource(Input& input, std::size_t pieceBytes);
    Failure Start() override { return Failure::None; }
    Failure Fill(Piece& piece) override;
    std::vector<CoderStage> Stages() override;
    // The bytes read so far, in any order.
    std::int64_t Consumed() const { return consumed_.load(); }

private:
    Input& input_;
    const std::size_t pieceBytes_;
    const std::int64_t size_;
    std::int64_t next_ = 0;  // where the next piece starts
    std::atomic<std::int64_t> consumed_ {0};
};

} // namespace zarn::stream
