#include "codec/BlockCodec.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "codec/Constants.h"

namespace zarn {
namespace {

constexpr std::size_t MaxDistance = 4095;
constexpr std::size_t MinCopy = 3;
constexpr std::size_t MaxCopy = 18;
constexpr std::size_t MinRun = 16;
constexpr std::size_t MaxRun = 4095;
constexpr std::size_t ItemsPerWord = 16;

inline std::uint64_t Load64(const std::uint8_t* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The count of equal leading bytes of a and b, up to `limit` (<= MaxCopy).
inline std::size_t CommonLength(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit)
{
    std::size_t l = 0;
    if constexpr (std::endian::native == std::endian::little) {
        if (limit == MaxCopy) {
            if (std::uint64_t diff = Load64(a) ^ Load64(b))
                return static_cast<std::size_t>(std::countr_zero(diff) >> 3);
            if (std::uint64_t diff = Load64(a + 8) ^ Load64(b + 8))
                return 8 + static_cast<std::size_t>(std::countr_zero(diff) >> 3);
            return a[16] != b[16] ? 16 : a[17] != b[17] ? 17 : 18;
        }
        while (l + 8 <= limit) {
            std::uint64_t diff = Load64(a + l) ^ Load64(b + l);
            if (diff != 0)
                return l + static_cast<std::size_t>(std::countr_zero(diff) >> 3);
            l += 8;
        }
    }
    while (l < limit && a[l] == b[l])
        ++l;
    return l;
}

// The length of the match between the candidate c and position p, with `left`
// bytes from p to the block's end; below MinCopy when there is none, also when
// c lies more than MaxDistance back or is NoPosition (p is always below it).
inline std::size_t CandidateLength(const std::uint8_t* b, std::size_t c, std::size_t p, std::size_t left)
{
    const bool near = p - c <= MaxDistance;
    if constexpr (std::endian::native == std::endian::little) {
        if (left >= 8) {
            // One test for "too far" and "first three bytes differ": a far
            // candidate compares p with itself, without a branch.
            const std::size_t from = p ^ ((p ^ c) & (std::size_t {0} - near));
            const std::uint64_t diff = Load64(b + from) ^ Load64(b + p);
            if (!near | ((diff & 0xFFFFFF) != 0))
                return 0;
            if (diff != 0)
                return static_cast<std::size_t>(std::countr_zero(diff) >> 3);
            return 8 + CommonLength(b + c + 8, b + p + 8, std::min(MaxCopy, left) - 8);
        }
    }
    return near ? CommonLength(b + c, b + p, std::min(MaxCopy, left)) : 0;
}

// The length of the run of bytes equal to b[0], 1 to `limit`, where only a
// result of MinRun or more matters: shorter runs may come back as 1.
inline std::size_t RunLength(const std::uint8_t* b, std::size_t limit)
{
    if (limit < MinRun || b[1] != b[0])
        return 1;
    const std::uint64_t pattern = 0x0101010101010101ull * b[0];
    if (Load64(b) != pattern || Load64(b + 8) != pattern)
        return 1;
    std::size_t r = MinRun;
    while (r + 8 <= limit && Load64(b + r) == pattern)
        r += 8;
    while (r < limit && b[r] == b[0])
        ++r;
    return r;
}

// Looks up and replaces the slot of position p, which has `left` >= MinCopy
// bytes to the block's end; the match length (below MinCopy: none) and its
// candidate c.
inline std::size_t Probe(const std::uint8_t* b, std::size_t p, std::size_t left, PositionTable& table, std::size_t& c)
{
    const unsigned slot = HashSlot(b[p], b[p + 1], b[p + 2]);
    c = table[slot];
    table[slot] = static_cast<std::uint16_t>(p);
    return CandidateLength(b, c, p, left);
}

inline void Put16(std::uint8_t* d, std::size_t value)
{
    d[0] = static_cast<std::uint8_t>(value >> 8);
    d[1] = static_cast<std::uint8_t>(value);
}

inline std::uint16_t Load16(const std::uint8_t* p)
{
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The count of equal leading bytes of the 18 at a and at b, without a branch.
inline std::size_t CommonLength18(const std::uint8_t* a, const std::uint8_t* b)
{
    const std::uint64_t first = Load64(a) ^ Load64(b);
    const std::uint64_t second = Load64(a + 8) ^ Load64(b + 8);
    const std::uint32_t third = (std::uint32_t {Load16(a + 16)} ^ Load16(b + 16)) | 0x10000u;
    const std::size_t l1 = static_cast<std::size_t>(std::countr_zero(first)) >> 3;
    const std::size_t l2 = static_cast<std::size_t>(std::countr_zero(second)) >> 3;
    const std::size_t l3 = static_cast<std::size_t>(std::countr_zero(third)) >> 3;
    // l >> 3 is 1 exactly when all eight bytes match.
    return l1 + (l1 >> 3) * (l2 + (l2 >> 3) * l3);
}

// The slots of positions 0 to count - 1, each followed by at least 17 bytes.
inline void HashSlots(const std::uint8_t* b, std::size_t count, std::uint16_t* slots)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen keys at a time: a 16-bit product is the same modulo 65536.
    const __m128i zero = _mm_setzero_si128();
    const __m128i factor = _mm_set1_epi16(static_cast<short>(40543));
    const auto load = [&](std::size_t k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + k)); };
    const auto store = [&](std::size_t k, __m128i key) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(slots + i + k), _mm_srli_epi16(_mm_mullo_epi16(key, factor), 4));
    };
    for (; i + 16 <= count; i += 16) {
        const __m128i first = load(0);
        const __m128i second = load(1);
        const __m128i third = load(2);
        // Zero unpacked below a byte puts it in the high half of its key.
        store(0, _mm_xor_si128(_mm_xor_si128(_mm_unpacklo_epi8(zero, first),
                                             _mm_slli_epi16(_mm_unpacklo_epi8(second, zero), 4)),
                               _mm_unpacklo_epi8(third, zero)));
        store(8, _mm_xor_si128(_mm_xor_si128(_mm_unpackhi_epi8(zero, first),
                                             _mm_slli_epi16(_mm_unpackhi_epi8(second, zero), 4)),
                               _mm_unpackhi_epi8(third, zero)));
    }
#endif
    for (; i < count; ++i)
        slots[i] = static_cast<std::uint16_t>(HashSlot(b[i], b[i + 1], b[i + 2]));
}

// Sets the slots that hold `unseen` to NoPosition (all ones).
inline void Forget(PositionTable& table, std::uint16_t unseen)
{
    for (std::uint16_t& t : table)
        t = static_cast<std::uint16_t>(t | (0u - unsigned {t == unseen}));
}

// Codes whole control words while each of their 16 items has room in the
// input and the output, from the fresh state of a block; the first run that
// ends too near the block's end hands the word over unfinished. Loads and
// compares are word-wide with no check of the block's end.
inline void CompressFast(const std::uint8_t* b, std::size_t n, std::uint8_t* d, PositionTable& table,
                         std::size_t& wordAt, std::size_t& out, std::size_t& in, std::size_t& items, unsigned& word)
{
    if constexpr (std::endian::native != std::endian::little)
        return;
    // Every item of a word starts below `end` when the word starts below `last`.
    constexpr std::size_t WordInput = ItemsPerWord * MaxCopy;
    if (n < WordInput + MaxCopy)
        return;
    const std::size_t end = n - MaxCopy + 1;
    const std::size_t last = end - WordInput;
    // Every slot a position of the fast part may look up, found ahead of the
    // loop, where they need not wait for one another.
    std::uint16_t slots[ChunkSize];
    HashSlots(b, end, slots);
    // Slots not entered yet hold `end`: beyond every position of the fast
    // part, so far from each, and readable. They go back to NoPosition after.
    const auto unseen = static_cast<std::uint16_t>(end);
    table.fill(unseen);
    std::size_t i = in;
    std::size_t o = out;
    std::uint16_t* const positions = table.data();
    // At most 4 output bytes an item and 2 for the next control word.
    while (i < last && o + 2 + 4 * ItemsPerWord <= n) {
        // The flags gather behind a marker bit that reaches bit 16 with the 16th item.
        std::uint32_t flags = 1;
        do {
            const std::uint64_t head = Load64(b + i);
            if (std::rotl(head, 8) == head) [[unlikely]] {
                // Eight equal bytes: perhaps a run.
                const std::size_t run = RunLength(b + i, std::min(n - i, MaxRun));
                if (run >= MinRun) {
                    d[o] = 0;
                    Put16(d + o + 1, run - MinRun);
                    d[o + 3] = static_cast<std::uint8_t>(head);
                    o += 4;
                    i += run;
                    flags = flags * 2 + 1;
                    if (i >= last) {
                        // Too near the end for the rest of the word.
                        items = static_cast<std::size_t>(std::bit_width(flags)) - 1;
                        word = flags ^ (1u << items);
                        in = i;
                        out = o;
                        Forget(table, unseen);
                        return;
                    }
                    continue;
                }
            }
            const unsigned slot = slots[i];
            const std::size_t c = positions[slot];
            positions[slot] = static_cast<std::uint16_t>(i);
            const std::size_t distance = i - c;  // huge for a slot not entered yet
            const std::size_t far = static_cast<std::size_t>(distance > MaxDistance);
            const std::uint64_t diff = Load64(b + c) ^ head;
            if (((diff & 0xFFFFFF) | far) != 0) {
                d[o++] = static_cast<std::uint8_t>(head);
                ++i;
                flags *= 2;
                continue;
            }
            std::size_t length = static_cast<std::size_t>(std::countr_zero(diff)) >> 3;
            if (length == 8) [[unlikely]]
                length = CommonLength18(b + c, b + i);
            Put16(d + o, distance * 16 + (length - MinCopy));
            o += 2;
            i += length;
            flags = flags * 2 + 1;
        } while (flags < 0x10000);
        // More items follow (i < end), so the next control word opens now.
        Put16(d + wordAt, flags & 0xFFFF);
        wordAt = o;
        o += 2;
    }
    in = i;
    out = o;
    Forget(table, unseen);
}

// Room a control word needs to be decoded without a check per item: its 16
// items, at most 4 bytes each, plus the 16 a literal copy reads; the longest
// copy for each item, plus the 32 a copy or literal copy may write beyond.
constexpr std::size_t FastInput = 2 + ItemsPerWord * 4 + 16;
constexpr std::size_t FastRoom = ItemsPerWord * MaxCopy + 32;

// Each byte with its bits in reverse order.
constexpr std::array<std::uint8_t, 256> ReversedBytes = [] {
    std::array<std::uint8_t, 256> r {};
    for (unsigned i = 0; i < 256; ++i)
        for (unsigned bit = 0; bit < 8; ++bit)
            if (i & (1u << bit))
                r[i] |= static_cast<std::uint8_t>(0x80u >> bit);
    return r;
}();

// Copies up to 16 literals in one move; bytes past them are scratch.
inline void CopyLiterals(std::uint8_t* to, const std::uint8_t* from) { std::memcpy(to, from, 16); }

// Decodes whole control words while the block holds FastInput bytes from one
// on and the destination has FastRoom bytes left (a run also needs its own
// length besides); stops at the first item that needs the checked path, with
// the state left for it. Returns false on a copy reaching before the start.
inline bool DecompressFast(const std::uint8_t* b, std::size_t n, std::uint8_t* d, std::size_t capacity,
                           std::size_t& in, std::size_t& out, std::uint32_t& word, std::size_t& items)
{
    while (n - in >= FastInput && capacity - out >= FastRoom) {
        const unsigned control = (unsigned {b[in]} << 8) | b[in + 1];
        in += 2;
        // Bit k set: item k is a copy or run. Clearing the lowest bit is a
        // short dependency from one flagged item to the next.
        unsigned flags = (unsigned {ReversedBytes[control >> 8]}) | (unsigned {ReversedBytes[control & 0xFF]} << 8);
        std::size_t done = 0;  // items of this word decoded
        while (flags != 0) {
            const std::size_t at = static_cast<std::size_t>(std::countr_zero(flags));
            flags &= flags - 1;
            const std::size_t literals = at - done;
            CopyLiterals(d + out, b + in);
            in += literals;
            out += literals;
            const std::size_t first = b[in];
            const std::size_t second = b[in + 1];
            const std::size_t distance = (first << 4) | (second >> 4);
            if (distance == 0) {
                const std::size_t run = ((second << 8) | b[in + 2]) + MinRun;
                if (capacity - out < run + FastRoom) {
                    word = (control << at) & 0xFFFF;
                    items = ItemsPerWord - at;
                    return true;
                }
                std::memset(d + out, b[in + 3], run);
                in += 4;
                out += run;
            } else {
                if (distance > out)
                    return false;
                const std::size_t length = (second & 15) + MinCopy;
                std::uint8_t* to = d + out;
                const std::uint8_t* from = to - distance;
                if (distance >= 8) {
                    // Chunks never overlap their own source; bytes past `length` are scratch.
                    std::memcpy(to, from, 8);
                    std::memcpy(to + 8, from + 8, 8);
                    std::memcpy(to + 16, from + 16, 8);
                } else {
                    for (std::size_t i = 0; i < length; ++i)
                        to[i] = from[i];
                }
                in += 2;
                out += length;
            }
            done = at + 1;
        }
        const std::size_t literals = ItemsPerWord - done;
        CopyLiterals(d + out, b + in);
        in += literals;
        out += literals;
    }
    return true;
}

} // namespace

Match FindMatch(std::span<const std::uint8_t> block, std::size_t position, PositionTable& table)
{
    const std::uint8_t* b = block.data();
    const std::size_t left = block.size() - position;
    if (left < MinCopy) {
        // No match can start here; the slot still takes the position.
        table[HashSlot(b[position], left > 1 ? b[position + 1] : 0, 0)] = static_cast<std::uint16_t>(position);
        return {};
    }
    std::size_t c = 0;
    const std::size_t length = Probe(b, position, left, table, c);
    if (length < MinCopy)
        return {};
    return {true, length, c};
}

std::size_t CompressBlock(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination)
{
    const std::uint8_t* b = source.data();
    const std::size_t n = source.size();
    std::uint8_t* d = destination.data();

    PositionTable table;
    table.fill(NoPosition);
    d[0] = CompressedTag;
    std::size_t wordAt = 1;
    std::size_t out = 3;
    std::size_t in = 0;
    std::size_t items = 0;
    unsigned word = 0;

    CompressFast(b, n, d, table, wordAt, out, in, items, word);
    // Each pass writes at most 2 + 4 bytes from out <= n: the slack covers it.
    while (in < n && out <= n) {
        if (items == ItemsPerWord) {
            Put16(d + wordAt, word & 0xFFFF);
            wordAt = out;
            out += 2;
            items = 0;
        }
        ++items;
        const std::uint8_t* p = b + in;
        const std::size_t left = n - in;
        if (left >= MinRun && p[1] == p[0]) {
            const std::size_t run = RunLength(p, std::min(left, MaxRun));
            if (run >= MinRun) {
                d[out] = 0;
                Put16(d + out + 1, run - MinRun);
                d[out + 3] = p[0];
                out += 4;
                in += run;
                word = (word << 1) | 1;
                continue;
            }
        }
        // The last two positions would only enter the table, which no later position reads.
        if (left >= MinCopy) {
            std::size_t c = 0;
            const std::size_t length = Probe(b, in, left, table, c);
            if (length >= MinCopy) {
                Put16(d + out, (in - c) * 16 + (length - MinCopy));
                out += 2;
                in += length;
                word = (word << 1) | 1;
                continue;
            }
        }
        d[out++] = *p;
        ++in;
        word <<= 1;
    }
    word <<= ItemsPerWord - items;
    Put16(d + wordAt, word & 0xFFFF);

    if (out > n) {
        d[0] = StoredTag;
        if (n > 0)
            std::memcpy(d + 1, b, n);
        return n + 1;
    }
    return out;
}

std::optional<std::size_t> DecompressBlock(std::span<const std::uint8_t> block, std::span<std::uint8_t> destination)
{
    const std::uint8_t* b = block.data();
    const std::size_t n = block.size();
    std::uint8_t* d = destination.data();
    const std::size_t capacity = destination.size();

    if (n == 0)
        return 0;
    if (b[0] == StoredTag) {
        if (n - 1 > capacity)
            return std::nullopt;
        if (n > 1)
            std::memcpy(d, b + 1, n - 1);
        return n - 1;
    }
    if (n <= 3)
        return 0;

    std::size_t in = 1;
    std::size_t out = 0;
    std::uint32_t word = 0;
    std::size_t items = 0;  // left in the current control word
    if (!DecompressFast(b, n, d, capacity, in, out, word, items))
        return std::nullopt;

    while (true) {
        if (items == 0) {
            if (in == n)
                break;
            if (n - in < 3)  // a control word and at least one item byte
                return std::nullopt;
            word = (std::uint32_t {b[in]} << 8) | b[in + 1];
            in += 2;
            items = ItemsPerWord;
        }
        // The literals up to the next flagged item, in one copy.
        std::size_t literals = std::countl_zero(static_cast<std::uint16_t>(word));
        literals = std::min({literals, items, n - in});
        if (capacity - out < literals)
            return std::nullopt;
        std::memcpy(d + out, b + in, literals);
        in += literals;
        out += literals;
        items -= literals;
        word <<= literals;
        if (in == n)
            break;
        if (items == 0)
            continue;

        if (n - in < 2)
            return std::nullopt;
        const std::size_t first = b[in];
        const std::size_t second = b[in + 1];
        const std::size_t distance = (first << 4) | (second >> 4);
        if (distance == 0) {
            if (n - in < 4)
                return std::nullopt;
            const std::size_t run = ((second << 8) | b[in + 2]) + MinRun;
            if (capacity - out < run)
                return std::nullopt;
            std::memset(d + out, b[in + 3], run);
            in += 4;
            out += run;
        } else {
            const std::size_t length = (second & 15) + MinCopy;
            if (distance > out || capacity - out < length)
                return std::nullopt;
            std::uint8_t* to = d + out;
            const std::uint8_t* from = to - distance;
            for (std::size_t i = 0; i < length; ++i)
                to[i] = from[i];
            in += 2;
            out += length;
        }
        word <<= 1;
        --items;
        if (in == n)
            break;
    }
    return out;
}

} // namespace zarn
