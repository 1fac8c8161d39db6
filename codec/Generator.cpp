#include "codec/Generator.h"

#include <bit>
#include <cstddef>
#include <cstring>

namespace zarn {

std::uint32_t RandomSeed = 0;

namespace {

// The map s -> a*s + c (mod 2^32); k steps of the generator are one such map.
struct Affine {
    std::uint32_t a = 1;
    std::uint32_t c = 0;
};

// `first`, then `second`.
constexpr Affine Then(Affine first, Affine second)
{
    return {second.a * first.a, second.a * first.c + second.c};
}

constexpr Affine Steps(std::uint64_t k)
{
    Affine result;
    Affine power {GeneratorMultiplier, 1};
    for (; k != 0; k >>= 1) {
        if (k & 1)
            result = Then(result, power);
        power = Then(power, power);
    }
    return result;
}

// The keystream a block at a time: a block is 4 * Lanes bytes read as
// little-endian words, and byte b of word j draws from the state in lane j of
// s[b]. A round is two blocks in a row; every lane jumps a round of steps at
// once. The helpers are inlined into each instruction-set variant.
template <std::size_t Lanes>
struct Block {
    typedef std::uint32_t Words __attribute__((vector_size(Lanes * sizeof(std::uint32_t))));
    static constexpr std::size_t Bytes = 4 * Lanes;
    static constexpr std::size_t RoundBytes = 2 * Bytes;
    static constexpr std::uint32_t JumpA = Steps(RoundBytes).a;
    static constexpr std::uint32_t JumpC = Steps(RoundBytes).c;

    Words s[4];

    // The lanes after `seed`, in byte order; `seed` moves on to the last one.
    [[gnu::always_inline]] inline explicit Block(std::uint32_t& seed)
    {
        std::uint32_t lanes[4][Lanes];
        for (std::size_t j = 0; j < Lanes; ++j)
            for (auto& state : lanes)
                state[j] = seed = NextSeed(seed);
        std::memcpy(s, lanes, sizeof s);
    }

    [[gnu::always_inline]] inline void Apply(unsigned char* at)
    {
        Words data;
        std::memcpy(&data, at, Bytes);
        data ^= (s[0] >> 24) | ((s[1] >> 16) & 0xFF00) | ((s[2] >> 8) & 0xFF0000) | (s[3] & 0xFF000000);
        std::memcpy(at, &data, Bytes);
        s[0] = s[0] * JumpA + JumpC;
        s[1] = s[1] * JumpA + JumpC;
        s[2] = s[2] * JumpA + JumpC;
        s[3] = s[3] * JumpA + JumpC;
    }
};

// XORs as many whole rounds as fit in `n` bytes; returns the bytes done.
template <std::size_t Lanes>
[[gnu::always_inline]] inline std::size_t XorRounds(unsigned char* p, std::size_t n, std::uint32_t seed)
{
    using B = Block<Lanes>;
    std::size_t done = 0;
    if (n < B::RoundBytes)
        return done;
    B first(seed);
    B second(seed);
    for (; done + B::RoundBytes <= n; done += B::RoundBytes) {
        first.Apply(p + done);
        second.Apply(p + done + B::Bytes);
    }
    return done;
}

std::size_t XorRoundsPortable(unsigned char* p, std::size_t n, std::uint32_t seed)
{
    if constexpr (std::endian::native != std::endian::little)
        return 0;
    return XorRounds<4>(p, n, seed);
}

#if defined(__x86_64__) || defined(__i386__)
#define ZARN_HAS_AVX2_KERNEL 1
__attribute__((target("avx2"))) std::size_t XorRoundsAvx2(unsigned char* p, std::size_t n, std::uint32_t seed)
{
    return XorRounds<8>(p, n, seed);
}
#endif

using XorRoundsFunction = std::size_t (*)(unsigned char*, std::size_t, std::uint32_t);

XorRoundsFunction Kernel(Keystream kind)
{
    switch (kind) {
    case Keystream::Best:
        if (XorRoundsFunction avx2 = Kernel(Keystream::Avx2))
            return avx2;
        return XorRoundsPortable;
    case Keystream::Portable:
        return XorRoundsPortable;
    case Keystream::Avx2:
#ifdef ZARN_HAS_AVX2_KERNEL
        if (__builtin_cpu_supports("avx2"))
            return XorRoundsAvx2;
#endif
        return nullptr;
    }
    return nullptr;
}

XorRoundsFunction& KernelInUse()
{
    static XorRoundsFunction kernel = Kernel(Keystream::Best);
    return kernel;
}

} // namespace

std::uint32_t SeedAfter(std::uint32_t seed, std::uint64_t steps)
{
    Affine jump = Steps(steps);
    return jump.a * seed + jump.c;
}

std::uint16_t RandomBelow(std::uint16_t n)
{
    RandomSeed = NextSeed(RandomSeed);
    return static_cast<std::uint16_t>((static_cast<std::uint64_t>(RandomSeed) * n) >> 32);
}

void XorWithDraws(std::span<unsigned char> bytes) { RandomSeed = XorWithDrawsFrom(RandomSeed, bytes); }

std::uint32_t XorWithDrawsFrom(std::uint32_t seed, std::span<unsigned char> bytes)
{
    unsigned char* p = bytes.data();
    std::size_t n = bytes.size();
    std::size_t done = KernelInUse()(p, n, seed);
    seed = SeedAfter(seed, done);
    for (; done < n; ++done) {
        seed = NextSeed(seed);
        p[done] ^= static_cast<unsigned char>(seed >> 24);
    }
    return seed;
}

bool SelectKeystream(Keystream kind)
{
    XorRoundsFunction kernel = Kernel(kind);
    if (kernel)
        KernelInUse() = kernel;
    return kernel != nullptr;
}

void SeedFromTime(const DateTime& t)
{
    auto low = static_cast<std::uint32_t>(t.hour * 256 + t.minute) & 0xFFFF;
    auto high = static_cast<std::uint32_t>(t.second * 256 + t.hundredths) & 0xFFFF;
    RandomSeed = (high << 16) | low;
}

} // namespace zarn
