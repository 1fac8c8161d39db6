#include "codec/UuLineCodec.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ZARN_UU_SSSE3 1
#endif

namespace zarn {
namespace {

constexpr bool Little = std::endian::native == std::endian::little;

// The characters of every pair of 6-bit values, by their 12 bits.
const auto CharacterPairs = [] {
    std::array<std::array<unsigned char, 2>, 4096> pairs {};
    for (unsigned v = 0; v < 4096; ++v)
        pairs[v] = {UuCharacter(v >> 6), UuCharacter(v & 63)};
    return pairs;
}();

// Eight characters as one number, the first in the low byte.
std::uint64_t Load8(const unsigned char* c)
{
    std::uint64_t v = 0;
    if constexpr (Little) {
        std::memcpy(&v, c, 8);
    } else {
        for (int k = 7; k >= 0; --k)
            v = v << 8 | c[k];
    }
    return v;
}

// Stores the low 48 bits of `bits` as six bytes, high byte first, and two more.
void Store6(unsigned char* out, std::uint64_t bits)
{
    bits <<= 16;
    if constexpr (Little)
        bits = __builtin_bswap64(bits);
    std::memcpy(out, &bits, 8);
}

void Store3(unsigned char* out, std::uint32_t group)
{
    out[0] = static_cast<unsigned char>(group >> 16);
    out[1] = static_cast<unsigned char>(group >> 8);
    out[2] = static_cast<unsigned char>(group);
}

// Writes the length character and the groups of bytes `from` (a multiple of 3)
// to `count`, those before `from` being written already, then CR LF.
std::size_t EncodeGroups(const unsigned char* bytes, std::size_t count, std::size_t from, unsigned char* out)
{
    out[0] = UuCharacter(static_cast<unsigned>(count));
    unsigned char* p = out + 1 + from / 3 * 4;
    for (std::size_t i = from; i < count; i += 3, p += 4) {
        unsigned group = unsigned {bytes[i]} << 16 | unsigned {bytes[i + 1]} << 8 | bytes[i + 2];
        std::memcpy(p, CharacterPairs[group >> 12].data(), 2);
        std::memcpy(p + 2, CharacterPairs[group & 4095].data(), 2);
    }
    p = out + 1 + UuGroupChars(count);
    *p++ = '\r';
    *p++ = '\n';
    return static_cast<std::size_t>(p - out);
}

#ifdef ZARN_UU_SSSE3
// Twelve bytes to sixteen characters at a time while sixteen bytes can be
// loaded, the rest group by group.
__attribute__((target("ssse3"))) std::size_t Encode12(const unsigned char* bytes, std::size_t count,
                                                      unsigned char* out)
{
    const __m128i spread = _mm_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
    const __m128i zero = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 16 <= count; i += 12) {
        __m128i in = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i)), spread);
        // Each 32-bit lane holds b1 b0 b2 b1; pick out the four 6-bit values in order.
        __m128i hi = _mm_mulhi_epu16(_mm_and_si128(in, _mm_set1_epi32(0x0FC0FC00)), _mm_set1_epi32(0x04000040));
        __m128i lo = _mm_mullo_epi16(_mm_and_si128(in, _mm_set1_epi32(0x003F03F0)), _mm_set1_epi32(0x01000010));
        __m128i v = _mm_or_si128(hi, lo);
        // v + 32, and the grave accent (96) for 0.
        __m128i c = _mm_add_epi8(v, _mm_set1_epi8(32));
        c = _mm_add_epi8(c, _mm_and_si128(_mm_cmpeq_epi8(v, zero), _mm_set1_epi8(64)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 1 + i / 3 * 4), c);
    }
    return EncodeGroups(bytes, count, i, out);
}

// Sixteen characters to twelve bytes at a time, until `count` bytes are done.
__attribute__((target("ssse3"))) void Decode16(const unsigned char* chars, std::size_t count, unsigned char* out)
{
    const __m128i x20 = _mm_set1_epi8(0x20), x3f = _mm_set1_epi8(0x3F);
    const __m128i pairs = _mm_set1_epi32(0x01400140);   // c0 * 64 + c1
    const __m128i groups = _mm_set1_epi32(0x00011000);  // p0 * 4096 + p1
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    for (std::size_t i = 0; i < count; i += 12, chars += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars));
        v = _mm_and_si128(_mm_xor_si128(v, x20), x3f);
        v = _mm_madd_epi16(_mm_maddubs_epi16(v, pairs), groups);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_shuffle_epi8(v, order));
    }
}

bool HasSsse3()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

} // namespace

std::size_t EncodeUuLine(const unsigned char* bytes, std::size_t count, unsigned char* out)
{
#ifdef ZARN_UU_SSSE3
    if (HasSsse3())
        return Encode12(bytes, count, out);
#endif
    return EncodeUuLinePortable(bytes, count, out);
}

std::size_t EncodeUuLinePortable(const unsigned char* bytes, std::size_t count, unsigned char* out)
{
    return EncodeGroups(bytes, count, 0, out);
}


void DecodeUuLine(const unsigned char* chars, std::size_t count, unsigned char* out)
{
#ifdef ZARN_UU_SSSE3
    if (HasSsse3()) {
        Decode16(chars, count, out);
        return;
    }
#endif
    DecodeUuLinePortable(chars, count, out);
}

void DecodeUuLinePortable(const unsigned char* chars, std::size_t count, unsigned char* out)
{
    const unsigned char* c = chars;
    std::size_t i = 0;
    for (; i + 6 <= count; i += 6, c += 8) {
        std::uint64_t v = (Load8(c) ^ 0x2020202020202020) & 0x3F3F3F3F3F3F3F3F;
        std::uint64_t pairs = (v & 0x003F003F003F003F) << 6 | (v >> 8 & 0x003F003F003F003F);
        std::uint64_t groups = (pairs & 0x00000FFF00000FFF) << 12 | (pairs >> 16 & 0x00000FFF00000FFF);
        Store6(out + i, (groups & 0xFFFFFF) << 24 | groups >> 32);
    }
    for (; i + 3 <= count; i += 3, c += 4)
        Store3(out + i, UuValue(c[0]) << 18 | UuValue(c[1]) << 12 | UuValue(c[2]) << 6 | UuValue(c[3]));
    if (i < count)
        out[i++] = static_cast<unsigned char>(UuValue(c[0]) << 2 | UuValue(c[1]) >> 4);
    if (i < count)
        out[i] = static_cast<unsigned char>(UuValue(c[1]) << 4 | UuValue(c[2]) >> 2);
}

} // namespace zarn
