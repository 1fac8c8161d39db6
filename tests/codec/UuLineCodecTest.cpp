#include "codec/UuLineCodec.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace zarn::test {
namespace {

// Every count a line can state, with characters of every code: the fast
// decoder and the portable one agree, and agree with the bit layout.
TEST(UuLineCodec, DecodersAgreeOnEveryCount)
{
    std::mt19937 gen(5);
    for (std::size_t count = 1; count <= 63; ++count) {
        SCOPED_TRACE(count);
        for (int round = 0; round < 20; ++round) {
            std::array<unsigned char, UuDecodeReach> chars {};
            for (auto& c : chars)
                c = static_cast<unsigned char>(gen());
            std::array<unsigned char, UuDecodeReach> fast {}, portable {};
            DecodeUuLine(chars.data(), count, fast.data());
            DecodeUuLinePortable(chars.data(), count, portable.data());
            for (std::size_t i = 0; i < count; ++i) {
                const unsigned char* g = chars.data() + i / 3 * 4;
                unsigned bits = UuValue(g[0]) << 18 | UuValue(g[1]) << 12 | UuValue(g[2]) << 6 | UuValue(g[3]);
                auto want = static_cast<unsigned char>(bits >> (16 - 8 * (i % 3)));
                ASSERT_EQ(fast[i], want) << "byte " << i;
                ASSERT_EQ(portable[i], want) << "byte " << i;
            }
        }
    }
}

// Both encoders write the same line, which decodes back, at every length.
TEST(UuLineCodec, EncodeThenDecodeEveryLineLength)
{
    std::mt19937 gen(9);
    for (std::size_t count = 1; count <= UuLineBytes; ++count) {
        SCOPED_TRACE(count);
        std::array<unsigned char, UuLineBytes + 3> bytes {};
        for (std::size_t i = 0; i < count; ++i)
            bytes[i] = static_cast<unsigned char>(gen());
        std::array<unsigned char, UuDecodeReach + 1> line {}, portable {};
        std::size_t length = EncodeUuLine(bytes.data(), count, line.data());
        ASSERT_EQ(length, 1 + UuGroupChars(count) + 2);
        ASSERT_EQ(EncodeUuLinePortable(bytes.data(), count, portable.data()), length);
        EXPECT_EQ(line, portable);
        EXPECT_EQ(UuValue(line[0]), count);
        std::array<unsigned char, UuDecodeReach> out {};
        DecodeUuLine(line.data() + 1, count, out.data());
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count), out.begin()));
    }
}

} // namespace
} // namespace zarn::test
