#include "codec/Generator.h"

#include <gtest/gtest.h>

#include <iostream>
#include <utility>
#include <vector>

#include "support/TestFiles.h"
#include "transfer/Clock.h"

namespace zarn::test {
namespace {

using Values = std::vector<std::uint32_t>;

TEST(Generator, SequencesFromZero)
{
    struct Case {
        const char* name;
        std::uint32_t (*draw)();
        Values expected;
    };
    const Case cases[] = {
        {"states", [] { return RandomSeed = NextSeed(RandomSeed); }, {1, 134775814, 3698175007, 870078620, 1172187917}},
        {"below 256", [] { return std::uint32_t {RandomBelow(256)}; }, {0, 8, 220, 51, 69}},
        {"below 30000", [] { return std::uint32_t {RandomBelow(30000)}; }, {0, 941, 25831, 6077, 8187}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RandomSeed = 0;
        Values got;
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            got.push_back(c.draw());
        EXPECT_EQ(got, c.expected);
    }
}

// At the two ends of the state the draw is 0 and n - 1.
TEST(Generator, RandomBelowAtTheEnds)
{
    const std::uint32_t toZero = 0x26B05733;  // the next state is 0
    const std::uint32_t toMax = 0x4D60AE66;   // the next state is 0xFFFFFFFF
    for (std::uint16_t n : {0, 1, 2, 255, 256, 65530, 65535}) {
        SCOPED_TRACE(n);
        RandomSeed = toZero;
        EXPECT_EQ(RandomBelow(n), 0);
        RandomSeed = toMax;
        EXPECT_EQ(RandomBelow(n), n == 0 ? 0 : n - 1);
    }
}

TEST(Generator, SeedFromClockPacksTheTimeOfDay)
{
    SetClock([] {
        DateTime t;
        t.hour = 13;
        t.minute = 45;
        t.second = 30;
        t.hundredths = 25;
        return t;
    });
    SeedFromClock();
    SetClock({});
    EXPECT_EQ(RandomSeed, 0x1E190D2Du);
}

TEST(Generator, SeedAfterEqualsStepByStep)
{
    for (std::uint32_t seed : {0u, 1u, 0xDEADBEEFu, 0xFFFFFFFFu}) {
        std::uint32_t s = seed;
        for (std::uint64_t k = 0; k <= 300; ++k, s = NextSeed(s))
            ASSERT_EQ(SeedAfter(seed, k), s) << "seed " << seed << " k " << k;
    }
}

// Every keystream variant gives the bytes and the final state of one draw per byte.
TEST(Generator, XorWithDrawsEqualsOneDrawPerByte)
{
    const std::size_t lengths[] = {0, 1, 2, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 1000, 29968, 30001};
    const std::uint32_t seeds[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x12345678, 0x9E3779B9};
    const std::pair<Keystream, const char*> kinds[] = {{Keystream::Portable, "portable"}, {Keystream::Avx2, "avx2"}};
    for (auto [kind, name] : kinds) {
        SCOPED_TRACE(name);
        if (!SelectKeystream(kind)) {
            std::cout << "keystream " << name << " not run: the processor lacks it\n";
            continue;
        }
        for (std::uint32_t seed : seeds)
            for (std::size_t n : lengths) {
                SCOPED_TRACE("seed " + std::to_string(seed) + " length " + std::to_string(n));
                std::string data = RandomBytes(n, seed);
                std::vector<unsigned char> fast(data.begin(), data.end());
                std::vector<unsigned char> plain = fast;
                RandomSeed = seed;
                for (auto& b : plain)
                    b ^= static_cast<unsigned char>(RandomBelow(256));
                std::uint32_t plainState = RandomSeed;
                RandomSeed = seed;
                XorWithDraws(fast);
                ASSERT_EQ(fast, plain);
                ASSERT_EQ(RandomSeed, plainState);
            }
    }
    EXPECT_TRUE(SelectKeystream(Keystream::Best));
}

} // namespace
} // namespace zarn::test
