#pragma once

#include <cstddef>

namespace zarn {

// The size of every transfer buffer and the largest single read or write of a step.
inline constexpr std::size_t BufferSize = 30000;
// Source bytes per compressed block and per read of the scrambler.
inline constexpr std::size_t ChunkSize = BufferSize - 32;
inline constexpr std::size_t HeaderSize = 144;

} // namespace zarn
