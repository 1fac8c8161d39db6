/*
 * Steps one shared 32-bit state, RandomSeed, and turns it into bounded numbers and keystream
 * bytes. Because k steps collapse into one multiply and add, XorWithDraws can work on 32 bytes at
 * once and still leave the state where single steps would. Each draw moves the state, so the order
 * of calls decides the results.
 */
#include "engine/Generator.h"

#include <cstddef>
#include <cstring>

#include "platform/Clock.h"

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

// Works by repeated squaring: power is the map for 1, 2, 4 and so on steps, and the set bits of k
// choose which are applied, so 5 steps are 1 and then 4. For k = 0 the identity map remains.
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

// Lanes hold consecutive states; each round moves every lane Lanes steps on.
constexpr std::size_t Lanes = 32;
constexpr Affine LaneJump = Steps(Lanes);

using StateVector = std::uint32_t __attribute__((vector_size(Lanes * sizeof(std::uint32_t))));
using ByteVector = unsigned char __attribute__((vector_size(Lanes)));

} // namespace

std::uint32_t SeedAfter(std::uint32_t seed, std::uint64_t steps)
{
    Affine jump = Steps(steps);
    return jump.a * seed + jump.c;
}

std::uint16_t RandomBelow(std::uint16_t n)
{
    RandomSeed = NextSeed(RandomSeed);
    // The product needs 64 bits; its high word is below n, except that n = 0 gives 0 and still
    // costs a draw.
    return static_cast<std::uint16_t>((static_cast<std::uint64_t>(RandomSeed) * n) >> 32);
}

void XorWithDraws(std::span<unsigned char> bytes)
{
    unsigned char* p = bytes.data();
    std::size_t n = bytes.size();
    std::size_t done = 0;
    std::uint32_t seed = RandomSeed;
    if (n >= Lanes) {
        StateVector states;
        std::uint32_t s = seed;
        // Lane j starts j + 1 steps past the seed, since a byte uses the state after its step.
        for (std::size_t j = 0; j < Lanes; ++j)
            states[j] = s = NextSeed(s);
        for (; done + Lanes <= n; done += Lanes) {
            ByteVector data;
            std::memcpy(&data, p + done, Lanes);
            data ^= __builtin_convertvector(states >> 24, ByteVector);
            std::memcpy(p + done, &data, Lanes);
            states = states * LaneJump.a + LaneJump.c;
        }
        // The lanes have already moved a round ahead, so the seed for the remaining bytes is
        // computed from the count done.
        seed = SeedAfter(seed, done);
    }
    for (; done < n; ++done) {
        seed = NextSeed(seed);
        p[done] ^= static_cast<unsigned char>(seed >> 24);
    }
    RandomSeed = seed;
}

void SeedFromClock()
{
    platform::LocalTime t = platform::Now();
    auto low = static_cast<std::uint32_t>(t.hour * 256 + t.minute) & 0xFFFF;
    auto high = static_cast<std::uint32_t>(t.second * 256 + t.hundredths) & 0xFFFF;
    RandomSeed = (high << 16) | low;
}

} // namespace zarn
