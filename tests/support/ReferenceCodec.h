/*
 * Encodes one block as a tag byte followed by groups of up to sixteen items. Each group is headed
 * by a 16-bit word whose set bits mark run and copy items, the first item in the highest bit. When
 * this form would be longer than the block, the result is the tag 0x77 and the plain bytes. The
 * match table is fresh in each call, so no block depends on another.
 */
#pragma once
// A slow, literal block encoder: one step at a time, no shortcuts. Tests
// compare CompressBlock's output with it byte for byte.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zarn::test {

inline std::vector<std::uint8_t> ReferenceCompress(const std::vector<std::uint8_t>& block)
{
    const std::size_t n = block.size();
    auto at = [&](std::size_t i) -> unsigned { return i < n ? block[i] : 0; };
    std::array<std::uint16_t, 4096> table;
    table.fill(0xFFFF);
    // An item starts only while o <= n and adds at most 2 + 4 bytes, so six spare bytes are
    // enough.
    std::vector<std::uint8_t> out(n + 6, 0);
    out[0] = 0x09;
    std::size_t wordAt = 1, o = 3, p = 0, items = 0;
    std::uint16_t word = 0;
    while (p < n && o <= n) {
        if (items == 16) {
            out[wordAt] = word >> 8;
            out[wordAt + 1] = word & 0xFF;
            wordAt = o;
            o += 2;
            items = 0;
        }
        std::size_t r = 1;
        while (r < 4095 && p + r < n && block[p + r] == block[p])
            ++r;
        if (r >= 16) {
            // A run reads like a copy at distance 0, which no copy has, because the table holds
            // only earlier positions. r = 4095 gives 0x0FEF.
            out[o++] = 0;
            out[o++] = (r - 16) >> 8;
            out[o++] = (r - 16) & 0xFF;
            out[o++] = block[p];
            p += r;
            word = static_cast<std::uint16_t>((word << 1) | 1);
        } else {
            unsigned key = (at(p) << 8) ^ (at(p + 1) << 4) ^ at(p + 2);
            unsigned slot = ((key * 40543u) & 0xFFFF) >> 4;
            std::size_t c = table[slot];
            std::size_t l = 0;
            if (c != 0xFFFF && p - c < 4096)
                while (l < 18 && p + l < n && block[c + l] == block[p + l])
                    ++l;
            table[slot] = static_cast<std::uint16_t>(p);
            if (c != 0xFFFF && p - c < 4096 && l >= 3) {
                // Distance 5 and length 7 give 5 * 16 + 4 = 0x0054.
                std::size_t v = (p - c) * 16 + (l - 3);
                out[o++] = v >> 8;
                out[o++] = v & 0xFF;
                p += l;
                word = static_cast<std::uint16_t>((word << 1) | 1);
            } else {
                out[o++] = block[p++];
                word = static_cast<std::uint16_t>(word << 1);
            }
        }
        ++items;
    }
    // Left-aligns a partly filled word: 8 set items give 0xFF << 8 = 0xFF00.
    word = items == 0 ? 0 : static_cast<std::uint16_t>(word << (16 - items));
    out[wordAt] = word >> 8;
    out[wordAt + 1] = word & 0xFF;
    if (o > n) {
        out.assign(1, 0x77);
        out.insert(out.end(), block.begin(), block.end());
        return out;
    }
    out.resize(o);
    return out;
}

} // namespace zarn::test
