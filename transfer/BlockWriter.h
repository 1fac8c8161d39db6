#pragma once
// Gathers small pieces of output (lines, characters) and writes them to a
// step's destination in blocks of up to BufferSize bytes. A failed write is
// reported by the frame, as a write error of the destination.

#include <cstddef>
#include <string_view>
#include <vector>

#include "transfer/StepFrame.h"

namespace zarn {

class BlockWriter {
public:
    explicit BlockWriter(StepFrame& frame);

    // Room for `count` bytes (at most BufferSize), written out first when the
    // block is full; nullptr after a reported write failure. Commit what was used.
    [[nodiscard]] unsigned char* Reserve(std::size_t count);
    void Commit(std::size_t count) { used_ += count; }
    // The bytes that fit before the block is written out.
    std::size_t Room() const { return block_.size() - used_; }

    [[nodiscard]] bool Append(std::string_view bytes);
    // Writes out what is gathered; false after a reported write failure.
    [[nodiscard]] bool Flush();

private:
    StepFrame& frame_;
    std::vector<unsigned char> block_;
    std::size_t used_ = 0;
};

} // namespace zarn
