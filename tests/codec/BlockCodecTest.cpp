/*
 * Checks a block encoder and decoder with fixed byte sequences, single steps of the match search,
 * damaged input and comparison with a step-by-step reference encoder. The tests go through
 * Compress and Decompress, which size the buffers and cut them to the returned length, so that
 * plain byte vectors can be compared. Goldens and the decode cases spell out the format: a tag
 * byte, then either the block as it is or control words with up to sixteen items each. Samples and
 * a random generator supply larger blocks, for which the encoder must equal ReferenceCompress byte
 * for byte.
 */
#include "codec/BlockCodec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "codec/Constants.h"
#include "support/ReferenceCodec.h"
#include "support/TestFiles.h"

namespace zarn::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Of(const std::string& text) { return Bytes(text.begin(), text.end()); }
// The parentheses matter: with braces, n and byte would be taken as a list of two elements instead
// of a count and a value.
Bytes Repeat(std::uint8_t byte, std::size_t n) { return Bytes(n, byte); }
// The left side is taken by value, so in a chain of sums the temporary is moved along and appended
// to, not copied each time.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A result has at least its tag byte and at most one byte more than the block, because a block
// that does not shrink is stored behind a tag. The buffer itself must be larger than that, by
// CompressSlack.
Bytes Compress(const Bytes& block)
{
    // With this fill, a byte that was counted but not written shows up as 0xEE instead of passing
    // for a real zero.
    Bytes out(block.size() + CompressSlack, 0xEE);
    std::size_t c = CompressBlock(block, out);
    EXPECT_GE(c, 1u);
    EXPECT_LE(c, block.size() + 1);
    out.resize(c);
    return out;
}

// Capacity is the length of the destination the decoder sees, so small values test its bounds. No
// value means the block was refused, while an empty vector is a valid block of length zero.
std::optional<Bytes> Decompress(const Bytes& coded, std::size_t capacity = BufferSize)
{
    Bytes out(capacity);
    auto n = DecompressBlock(coded, out);
    if (!n)
        return std::nullopt;
    out.resize(*n);
    return out;
}

// Here the braces are needed: they make a vector of one element, where parentheses would make one
// of StoredTag zero bytes.
Bytes Stored(const Bytes& block) { return Bytes {StoredTag} + block; }

// An entry is used in both directions, so coded must be exactly what the encoder writes. Bytes
// that merely decode belong in DecodeCase.
struct Golden {
    const char* name;
    Bytes block;
    Bytes coded;
};

// After tag 0x09 comes a control word, high byte first, whose bits from the top mark the next
// sixteen items: 0 for a literal, 1 for a copy or run. A copy has twelve bits of distance and four
// of length minus 3, so 00 1B goes back 1 and copies 11 + 3 = 14 bytes. Twelve zero bits instead
// of a distance make a run, followed by twelve bits of length minus 16 and the byte: 00 0F EF 5A
// is 4079 + 16 = 4095 times 0x5A.
std::vector<Golden> Goldens()
{
    const Bytes fifteen = Of("abcdefghijklmno");  // literals that match nothing
    // Control word 0xFF00 marks eight runs, seven of 4095 bytes and one of 0x507 + 16 = 1303,
    // together 29968. These bytes are tied to ChunkSize and must change with it.
    Bytes longRun {0x09, 0xFF, 0x00};
    for (int i = 0; i < 7; ++i)
        longRun = longRun + Bytes {0x00, 0x0F, 0xEF, 0x5A};
    longRun = longRun + Bytes {0x00, 0x05, 0x07, 0x5A};
    // In AbcEightTimes the second copy, 01 20, goes back 18 from offset 21 to offset 3, because
    // positions inside a copy are not entered in the table. EqualLengthWins keeps 1 + 2 + 5 + 2 =
    // 10 coded bytes for a block of 10, while OneLongerIsStored would need 9 for 8 and is stored.
    // SixteenItems ends without a second control word, which is written only once a seventeenth
    // item follows.
    return {
        {"Empty", {}, {0x77}},
        {"OneByte", {0x41}, {0x77, 0x41}},
        {"TwoBytes", {0x09, 0x77}, {0x77, 0x09, 0x77}},
        {"LiteralsOnly", Of("abcdefgh"), Stored(Of("abcdefgh"))},
        {"SixteenEqual", Repeat(0x41, 16), {0x09, 0x80, 0x00, 0x00, 0x00, 0x00, 0x41}},
        {"FifteenEqual", Repeat(0x41, 15), {0x09, 0x40, 0x00, 0x41, 0x00, 0x1B}},
        {"ChunkOfEqualBytes", Repeat(0x5A, ChunkSize), longRun},
        {"AbcEightTimes", Of("abcabcabcabcabcabcabcabc"), {0x09, 0x18, 0x00, 'a', 'b', 'c', 0x00, 0x3F, 0x01, 0x20}},
        {"CopyThenRun", Repeat(0x78, 15) + Repeat(0x79, 20),
         {0x09, 0x60, 0x00, 0x78, 0x00, 0x1B, 0x00, 0x00, 0x04, 0x79}},
        {"SixteenItems", fifteen + Repeat('z', 16), Bytes {0x09, 0x00, 0x01} + fifteen + Bytes {0x00, 0x00, 0x00, 'z'}},
        {"SeventeenItemsLiteral", fifteen + Repeat('z', 16) + Of("Q"),
         Bytes {0x09, 0x00, 0x01} + fifteen + Bytes {0x00, 0x00, 0x00, 'z', 0x00, 0x00, 'Q'}},
        {"SeventeenItemsRun", fifteen + Repeat('z', 16) + Repeat('y', 16),
         Bytes {0x09, 0x00, 0x01} + fifteen + Bytes {0x00, 0x00, 0x00, 'z', 0x80, 0x00, 0x00, 0x00, 0x00, 'y'}},
        {"EqualLengthWins", Of("abcdeabcde"), Bytes {0x09, 0x04, 0x00} + Of("abcde") + Bytes {0x00, 0x52}},
        {"OneLongerIsStored", Of("abcdabcd"), Stored(Of("abcdabcd"))},
        {"Candidate4095Back", Of("abc") + Repeat(0, 4092) + Of("abc"),
         Bytes {0x09, 0x18, 0x00} + Of("abc") + Bytes {0x00, 0x0F, 0xEC, 0x00, 0xFF, 0xF0}},
        {"Candidate4096Back", Of("abc") + Repeat(0, 4093) + Of("abc"),
         Bytes {0x09, 0x10, 0x00} + Of("abc") + Bytes {0x00, 0x0F, 0xED, 0x00} + Of("abc")},
        {"LongestRunItem", Repeat(7, 4096) + Of("x"),
         {0x09, 0x80, 0x00, 0x00, 0x0F, 0xEF, 0x07, 0x07, 0x78}},
    };
}

TEST(BlockCodec, GoldenBlocksBothWays)
{
    for (const auto& g : Goldens()) {
        SCOPED_TRACE(g.name);
        EXPECT_EQ(Compress(g.block), g.coded);
        // A refused block has no value and so never equals the vector, not even the empty one.
        EXPECT_EQ(Decompress(g.coded), g.block);
    }
}

TEST(BlockCodec, KeysAndSlots)
{
    // The key is 0x6100 ^ 0x620 ^ 0x63, the three bytes shifted by 8, 4 and 0 bits and combined.
    EXPECT_EQ(HashSlot(0x61, 0x62, 0x63), 2749u);  // key 0x6743
    EXPECT_EQ(HashSlot(0, 0, 0), 0u);
}

TEST(BlockCodec, FindMatchTakesOneCandidateWithin4095Bytes)
{
    const std::size_t slot = HashSlot('a', 'b', 'c');
    // Far enough in for a candidate 4097 bytes back, and 200 bytes before the end, so that the end
    // does not shorten the match.
    const std::size_t p = 8000;
    // At 18 the candidate's 18 bytes end just before p. 4095 is the greatest distance that twelve
    // bits can hold, and the two above it must be refused although the bytes match.
    for (std::size_t back : {18u, 4095u, 4096u, 4097u}) {
        SCOPED_TRACE(back);
        Bytes block = Repeat(0, 8200);
        for (std::size_t at : {p - back, p})
            block[at] = 'a', block[at + 1] = 'b', block[at + 2] = 'c';
        PositionTable table;
        table.fill(NoPosition);
        table[slot] = static_cast<std::uint16_t>(p - back);
        Match m = FindMatch(block, p, table);
        // The slot takes the new position even when the old one was too far back, so later
        // searches see the nearer one.
        EXPECT_EQ(table[slot], p);
        EXPECT_EQ(m.found, back <= 4095);
        if (m.found) {
            EXPECT_EQ(m.position, p - back);
            EXPECT_EQ(m.length, 18u);
        }
    }
}

TEST(BlockCodec, FindMatchMayOverlapAndStopsAtTheBlockEnd)
{
    // The order of the calls matters, as each one leaves its position in the slot. The call at 1
    // finds 0 and matches to the end, 10 - 1 = 9 bytes, over bytes that overlap its source; the
    // call at 3 then finds 1, not 0, with 10 - 3 = 7 bytes left.
    const Bytes run = Repeat('q', 10);
    PositionTable table;
    table.fill(NoPosition);
    EXPECT_FALSE(FindMatch(run, 0, table).found);
    Match m = FindMatch(run, 1, table);
    EXPECT_TRUE(m.found);
    EXPECT_EQ(m.position, 0u);
    EXPECT_EQ(m.length, 9u);
    m = FindMatch(run, 3, table);
    EXPECT_EQ(m.position, 1u);
    EXPECT_EQ(m.length, 7u);
    // The last two positions find nothing but still enter their slot.
    EXPECT_FALSE(FindMatch(run, 8, table).found);
    EXPECT_FALSE(FindMatch(run, 9, table).found);
    // Position 9 has a single byte left, and the two missing ones count as zero when the slot is
    // chosen.
    EXPECT_EQ(table[HashSlot('q', 0, 0)], 9u);
}

struct DecodeCase {
    const char* name;
    Bytes coded;
    std::size_t capacity;
    std::optional<Bytes> restored;  // empty: damaged
};

TEST(BlockCodec, DecodesForeignBlocksAndRejectsDamagedOnes)
{
    const Bytes sixteen = Of("0123456789abcdef");
    // Where the input ends decides the result: straight after the tag, half a control word or a
    // lone one gives an empty block, but after sixteen items the same is damage. A run field of
    // 0xFFF decodes to 4095 + 16 = 4111 bytes, more than the encoder puts in one run. Capacity is
    // exact: with 20 bytes of room a run field of 4 fills it, and 5 asks for 21 and is refused.
    const std::vector<DecodeCase> cases = {
        {"TagAlone", {0x09}, BufferSize, Bytes {}},
        {"TagAndHalfWord", {0x09, 0x80}, BufferSize, Bytes {}},
        {"ControlWordOnly", {0x09, 0x80, 0x00}, BufferSize, Bytes {}},
        {"StoredTagAlone", {0x77}, BufferSize, Bytes {}},
        {"AnyOtherTag", {0x00, 0x00, 0x00, 'h', 'i'}, BufferSize, Of("hi")},
        {"LongestDecodableRun", {0x09, 0x80, 0x00, 0x00, 0x0F, 0xFF, 'r'}, BufferSize, Repeat('r', 4111)},
        {"CopyRepeatsLastByte", {0x09, 0x40, 0x00, 'a', 0x00, 0x1F}, BufferSize, Repeat('a', 19)},
        {"CopyRepeatsLastTwo", {0x09, 0x20, 0x00, 'a', 'b', 0x00, 0x24}, BufferSize, Of("ababababa")},
        {"FillsCapacityExactly", {0x09, 0x80, 0x00, 0x00, 0x00, 0x04, 'r'}, 20, Repeat('r', 20)},
        {"StoredFillsCapacity", {0x77, 1, 2, 3}, 3, Bytes {1, 2, 3}},
        {"CopyBeforeStart", {0x09, 0x80, 0x00, 0x00, 0x13}, BufferSize, std::nullopt},
        {"CopyFurtherThanOutput", {0x09, 0x40, 0x00, 'a', 0x00, 0x20}, BufferSize, std::nullopt},
        {"RunPastCapacity", {0x09, 0x80, 0x00, 0x00, 0x00, 0x05, 'r'}, 20, std::nullopt},
        {"CopyPastCapacity", {0x09, 0x40, 0x00, 'a', 0x00, 0x1F}, 18, std::nullopt},
        {"LiteralPastCapacity", {0x09, 0x00, 0x00, 'a', 'b', 'c'}, 2, std::nullopt},
        {"SixteenLiteralsPastCapacity", Bytes {0x09, 0x00, 0x00} + sixteen, 15, std::nullopt},
        {"StoredPastCapacity", {0x77, 1, 2, 3}, 2, std::nullopt},
        {"CopyCut", {0x09, 0x40, 0x00, 'a', 0x00}, BufferSize, std::nullopt},
        {"RunCut", {0x09, 0x80, 0x00, 0x00, 0x00, 0x00}, BufferSize, std::nullopt},
        {"ControlWordCut", Bytes {0x09, 0x00, 0x00} + sixteen + Bytes {0x00}, BufferSize, std::nullopt},
        {"ControlWordWithoutItem", Bytes {0x09, 0x00, 0x00} + sixteen + Bytes {0x00, 0x00}, BufferSize,
         std::nullopt},
        {"SecondWordAfterSixteen", Bytes {0x09, 0x00, 0x00} + sixteen + Bytes {0x80, 0x00, 0x00, 0x14}, BufferSize,
         sixteen + Of("fffffff")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decompress(c.coded, c.capacity), c.restored);
    }
}

TEST(BlockCodec, IncompressibleDataIsStored)
{
    for (std::size_t n : {3u, 100u, 4097u, static_cast<unsigned>(ChunkSize)}) {
        SCOPED_TRACE(n);
        std::string random = RandomBytes(n, static_cast<unsigned>(n));
        Bytes block(random.begin(), random.end());
        EXPECT_EQ(Compress(block), Stored(block));
    }
}

// Blocks of many kinds: random, text, runs, short repeats, and real files.
std::vector<Bytes> Samples()
{
    auto fromString = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    std::vector<Bytes> samples;
    // 17, 18 and 19 lie around the longest copy, and 29967 is one byte short of a full chunk.
    for (std::size_t n : {0u, 1u, 2u, 3u, 17u, 18u, 19u, 4096u, 29967u, static_cast<unsigned>(ChunkSize)}) {
        samples.push_back(fromString(TextBytes(n)));
        samples.push_back(fromString(RandomBytes(n, 3)));
    }
    Bytes mixed;
    // The three lengths repeat together only after 1400 rounds, the least common multiple of 40,
    // 50 and 7, and the chunk is full before that. Round 0 adds nothing.
    for (int i = 0; mixed.size() < ChunkSize; ++i) {
        std::string text = TextBytes(static_cast<std::size_t>(i % 50));
        mixed = mixed + Repeat(static_cast<std::uint8_t>(i), static_cast<std::size_t>(i % 40)) + fromString(text) +
                fromString(RandomBytes(static_cast<std::size_t>(i % 7), static_cast<unsigned>(i)));
    }
    mixed.resize(ChunkSize);
    samples.push_back(mixed);
    // The zeros split into 4095 + 17 and the ones into 4095 + 16, so what remains after a longest
    // run is just enough, at 16 or more, for another run.
    samples.push_back(Repeat(0, 4095) + Repeat(0, 17) + Repeat(1, 4111));
    // The first path is the running test program itself. Each file gives at most 40 chunks, which
    // bounds the time spent on a large binary.
    for (const char* path : {"/proc/self/exe", ZARN_SOURCE_DIR "/codec/BlockCodec.cpp"}) {
        std::ifstream in(path, std::ios::binary);
        Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::size_t at = 0; at < file.size() && at < 40 * ChunkSize; at += ChunkSize)
            samples.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(at),
                                 file.begin() + static_cast<std::ptrdiff_t>(std::min(file.size(), at + ChunkSize)));
    }
    return samples;
}

TEST(BlockCodec, RoundTripsWithTheExactCoding)
{
    for (const auto& block : Samples()) {
        SCOPED_TRACE(block.size());
        Bytes coded = Compress(block);
        // Decoding back is not enough here: another choice of items that decodes to the same block
        // still fails.
        ASSERT_EQ(coded, ReferenceCompress(block));
        ASSERT_EQ(Decompress(coded), block);
    }
}

// Blocks pieced together at random from runs, repeats at every distance and
// length around the format's limits, and noise, each coded exactly as the
// step-by-step encoder does and decoded back, also into a destination of
// exactly the block's length.
TEST(BlockCodec, RandomPiecedBlocksMatchTheStepByStepEncoder)
{
    // The fixed seed makes a failing round repeatable with the same build.
    std::mt19937 random(2025);
    auto pick = [&](std::size_t low, std::size_t high) {
        return std::uniform_int_distribution<std::size_t>(low, high)(random);
    };
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const std::size_t size = round % 4 == 0 ? pick(0, 64) : pick(0, ChunkSize);
        // Values run from 0 to alphabet, so a small number makes chance matches frequent and a
        // large one makes them rare.
        const std::uint8_t alphabet = static_cast<std::uint8_t>(pick(1, 255));
        Bytes block;
        while (block.size() < size) {
            switch (pick(0, 3)) {
            case 0:
                block.insert(block.end(), pick(1, 40), static_cast<std::uint8_t>(pick(0, alphabet)));
                break;
            case 1:
                if (!block.empty()) {
                    // Distances up to 4200 and lengths up to 24 pass the limits of 4095 and 18 on
                    // both sides.
                    const std::size_t back = pick(1, std::min<std::size_t>(block.size(), 4200));
                    // The index is worked out again as the block grows, so the source moves along
                    // and can run into bytes just added: after "ab", a distance of 2 gives "abab"
                    // and so on.
                    for (std::size_t k = pick(1, 24); k > 0; --k)
                        block.push_back(block[block.size() - back]);
                }
                break;
            // Takes both 2 and 3, so noise is drawn twice as often as a run or a repeat.
            default:
                for (std::size_t k = pick(1, 30); k > 0; --k)
                    block.push_back(static_cast<std::uint8_t>(pick(0, alphabet)));
            }
        }
        block.resize(size);
        const Bytes coded = Compress(block);
        ASSERT_EQ(coded, ReferenceCompress(block));
        ASSERT_EQ(Decompress(coded), block);
        ASSERT_EQ(Decompress(coded, block.size()), block);
    }
}

// A run that ends at or near the block's end after literals, at every place
// in its control word, coded exactly as the step-by-step encoder does.
TEST(BlockCodec, RunsNearTheEndMatchTheStepByStepEncoder)
{
    // These 32 lengths pass twice through the sixteen places of a control word. If the head codes
    // as literals only, 400 = 25 * 16 puts the run first in a new word and 415 puts it last.
    for (std::size_t literals = 400; literals < 432; ++literals)
        for (std::size_t tail : {0u, 1u, 5u, 17u, 18u, 40u}) {
            // The tail stays below 100, so the number reads as both values: 40017 is 400 literals
            // and a tail of 17.
            SCOPED_TRACE(literals * 100 + tail);
            const std::string head = RandomBytes(literals, 7);
            const std::string rest = RandomBytes(tail, 8);
            const Bytes block = Bytes(head.begin(), head.end()) + Repeat('r', 1000) + Bytes(rest.begin(), rest.end());
            const Bytes coded = Compress(block);
            ASSERT_EQ(coded, ReferenceCompress(block));
            ASSERT_EQ(Decompress(coded), block);
        }
}

TEST(BlockCodec, BytesPastTheBlockDoNotMatter)
{
    Bytes block = Of("abcab") + Of("xyxyx");
    for (std::size_t n = 0; n <= block.size(); ++n) {
        SCOPED_TRACE(n);
        Bytes exact(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
        // 0x78 is 'x', which would carry on the pattern: with n = 9 the block ends in "xyxy", and
        // an encoder that looked further would find a longer match.
        for (std::uint8_t fill : {0x00, 0x78, 0xFF}) {
            Bytes padded = exact + Repeat(fill, 32);
            Bytes out(n + CompressSlack);
            std::size_t c = CompressBlock(std::span(padded).first(n), out);
            out.resize(c);
            EXPECT_EQ(out, Compress(exact));
        }
    }
}

TEST(BlockCodec, SavedBlocksDecodeAndCodeBackToTheSameBytes)
{
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ZARN_SOURCE_DIR "/tests/fuzz/corpus/BlockDecodeFuzz")) {
        SCOPED_TRACE(entry.path().filename().string());
        std::string file = ReadBytes(entry.path().string());
        Bytes coded(file.begin(), file.end());
        auto block = Decompress(coded);
        ASSERT_TRUE(block.has_value());
        // A saved file must be the encoder's own output, not just any block that decodes. Tag 0x00
        // before "hi", for example, would come back with another tag.
        EXPECT_EQ(Compress(*block), coded);
        ++seen;
    }
    // Without this, an empty directory would pass with nothing checked.
    EXPECT_GT(seen, 0);
}

} // namespace
} // namespace zarn::test
