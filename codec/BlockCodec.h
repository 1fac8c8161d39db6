#pragma once
// The block codec: one block of at most ChunkSize bytes becomes a self-contained
// coded block and back. Pure functions over caller memory: no I/O, no state.
//
// Stored form (n + 1 bytes for a block of n):
//   offset  size  meaning
//   0       1     StoredTag 0x77
//   1       n     the block unchanged
//
// Compressed form:
//   offset  size  meaning
//   0       1     CompressedTag 0x09
//   1       2     control word, high byte first; bit 15 flags the first item
//   3       ...   up to 16 items, then the next control word and its items
// Every control word but the last covers 16 items; the last covers 1 to 16 and
// its unused low bits are 0. The block's length ends it.
//
// Items (flag bit 0: literal, 1: copy or run), fields high byte first:
//   literal  1 byte   the byte
//   copy     2 bytes  D * 16 + (L - 3); distance D 1..4095, length L 3..18
//   run      4 bytes  0x00, R - 16 (16 bits), the byte; length R 16..4095
// A copy has a non-zero 12-bit distance field, a run has 0 there.
//
// Example: sixteen bytes 0x41 code to 09 80 00 | 00 00 00 41.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>


namespace zarn {

inline constexpr std::uint8_t StoredTag = 0x77;
inline constexpr std::uint8_t CompressedTag = 0x09;
// Bytes beyond a block's length that CompressBlock may write before it settles
// on the stored form.
inline constexpr std::size_t CompressSlack = 6;

// The most recent position entered for each of the 4096 hash slots, 0xFFFF for none.
using PositionTable = std::array<std::uint16_t, 4096>;
inline constexpr std::uint16_t NoPosition = 0xFFFF;

struct Match {
    bool found = false;
    std::size_t length = 0;    // 3 to 18 when found
    std::size_t position = 0;  // where the earlier bytes start
};

// The slot of the three bytes (a, b, c): ((a*256 ^ b*16 ^ c) * 40543 mod 65536) >> 4.
[[nodiscard]] constexpr unsigned HashSlot(std::uint8_t a, std::uint8_t b, std::uint8_t c)
{
    unsigned key = (unsigned {a} << 8) ^ (unsigned {b} << 4) ^ c;
    return ((key * 40543u) & 0xFFFFu) >> 4;
}

// Looks up the one candidate for `position` of `block` (position < block.size()
// <= ChunkSize) in `table`, measures the match (up to 18 bytes, not past the
// block's end, possibly overlapping `position`), and enters `position` in the
// table. Found when at least 3 bytes match and the candidate lies at most 4095
// bytes back. Bytes past the block's end count as 0 in the hash.
[[nodiscard]] Match FindMatch(std::span<const std::uint8_t> block, std::size_t position, PositionTable& table);

// Codes `source` (at most ChunkSize bytes) into `destination`, which must hold
// at least source.size() + CompressSlack bytes. Returns the coded length,
// 1 to source.size() + 1. The output is fully determined by the source bytes.
[[nodiscard]] std::size_t CompressBlock(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination);

// Restores a coded block into `destination`; returns the count restored.
// Never reads outside `block`, never reads before the start of `destination`
// nor writes past its end. A block that would (a copy reaching before the
// start, more output than fits, an item or control word cut by the block's
// end) is damaged: the result is empty and the destination's contents are
// unspecified. A block of 1 to 3 bytes not starting with StoredTag holds no
// item and restores to nothing.
[[nodiscard]] std::optional<std::size_t> DecompressBlock(std::span<const std::uint8_t> block,
                                                         std::span<std::uint8_t> destination);

} // namespace zarn
