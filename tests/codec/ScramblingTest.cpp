#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/Generator.h"
#include "codec/Scrambling.h"

namespace zarn::test {
namespace {

using Bytes = std::vector<unsigned char>;

Bytes Data(std::size_t n)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>(i * 7 + 3);
    return b;
}

// One draw per byte from the generator itself: what every framing must equal.
struct Drawn {
    std::uint16_t salt;
    Bytes check;
    Bytes data;
    std::uint32_t end;
};
Drawn DrawByDraw(std::uint32_t start, std::uint32_t key, Bytes data)
{
    RandomSeed = start;
    Drawn d;
    d.salt = static_cast<std::uint16_t>(RandomBelow(65530) + 1);
    RandomSeed = key ^ d.salt;
    for (int i = 0; i < 4; ++i)
        d.check.push_back(static_cast<unsigned char>(RandomBelow(256)));
    for (auto& b : data)
        b ^= static_cast<unsigned char>(RandomBelow(256));
    d.data = data;
    d.end = RandomSeed;
    return d;
}

TEST(Scrambler, AnySplitOfTheDataGivesTheDrawsOfOneByteEach)
{
    const std::uint32_t key = PassphraseKey("secret");
    const Bytes plain = Data(10000);
    const Drawn expected = DrawByDraw(77, key, plain);
    const std::vector<std::size_t> splits[] = {{10000}, {0, 1, 9999}, {4096, 4096, 1808}, {3, 5, 7, 9985}};
    for (const auto& split : splits) {
        SCOPED_TRACE(::testing::PrintToString(split));
        RandomSeed = 77;
        Scrambler s = Scrambler::Begin(key);
        EXPECT_EQ(s.Salt(), expected.salt);
        EXPECT_EQ(Bytes(s.Check().begin(), s.Check().end()), expected.check);
        Bytes data = plain;
        std::size_t at = 0;
        for (std::size_t n : split) {
            s.Update({data.data() + at, n});
            at += n;
        }
        EXPECT_EQ(data, expected.data);
        s.End();
        EXPECT_EQ(RandomSeed, expected.end);
    }
}

TEST(Scrambler, PiecesAtAnOffsetMatchTheWholeAndLeaveTheFramerAlone)
{
    const std::uint32_t key = PassphraseKey("pw");
    const Drawn expected = DrawByDraw(5, key, Data(5000));
    RandomSeed = 5;
    const Scrambler s = Scrambler::Begin(key);
    Bytes data = Data(5000);
    const std::pair<std::size_t, std::size_t> pieces[] = {{4000, 1000}, {0, 1}, {2500, 1500}, {1, 2499}};
    for (auto [at, n] : pieces)  // out of order, as jobs finish
        s.UpdateAt(at, std::span<unsigned char>(data).subspan(at, n));
    EXPECT_EQ(data, expected.data);
    EXPECT_EQ(s.StateAt(5000), expected.end);
    s.End();
    EXPECT_EQ(RandomSeed, s.StateAt(0));
}

TEST(Scrambler, CheckBytesTellTheRightKeyAndStopDrawingAtTheFirstMismatch)
{
    const std::uint32_t key = PassphraseKey("right");
    RandomSeed = 1;
    Scrambler written = Scrambler::Begin(key);
    Bytes data = Data(300);
    written.Update(data);

    Scrambler right = Scrambler::ForSalt(key, written.Salt());
    ASSERT_TRUE(right.CheckMatches(written.Check()));
    right.Update(data);
    EXPECT_EQ(data, Data(300));
    EXPECT_EQ(right.State(), written.State());

    for (std::size_t spoilt = 0; spoilt < ScrambleCheckSize; ++spoilt) {
        SCOPED_TRACE(spoilt);
        auto check = written.Check();
        check[spoilt] ^= 0x01;
        Scrambler s = Scrambler::ForSalt(key, written.Salt());
        EXPECT_FALSE(s.CheckMatches(check));
        EXPECT_EQ(s.State(), SeedAfter(key ^ written.Salt(), spoilt + 1));
    }
    Scrambler wrong = Scrambler::ForSalt(PassphraseKey("Right"), written.Salt());
    EXPECT_FALSE(wrong.CheckMatches(written.Check()));
    Scrambler cut = Scrambler::ForSalt(key, written.Salt());
    EXPECT_FALSE(cut.CheckMatches(std::span(written.Check()).first(3)));
}

} // namespace
} // namespace zarn::test
