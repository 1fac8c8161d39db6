/*
 * Checks the scrambling and descrambling of files against a second, minimal generator written out
 * in the test. The expected bytes, salt and final generator state are computed from a seed and
 * compared with what the file functions leave on disk and in the global RandomSeed. The fixture
 * passes data from in.bin through enc.bin to out.bin, and the salt that scrambling returns has to
 * be handed to descrambling. A recording host supplies the progress calls, message boxes and
 * reports, and injected file faults cover the failure paths.
 */
#include "transfer/Scrambler.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "codec/Constants.h"
#include "codec/Generator.h"
#include "support/FaultyFiles.h"
#include "support/Recording.h"
#include "support/TestFiles.h"

namespace zarn::test {
namespace {

using Calls = std::vector<std::string>;

// Compared as a whole with the recorded call, so a change to the wording or the flags of the box
// has to be made here too.
const std::string WrongPassphraseBox =
    "MessageBox 0x10 Operation failed.|The Passphrase seems to be wrong. Please note that the Passphrase is "
    "case-sensitive and that all spaces, whether trailing or within the phrase, are significant.";

// The generator written out on its own: s = s * 0x08088405 + 1, a draw of
// RandomBelow(256) is the top byte of the new state.
struct PlainGenerator {
    std::uint32_t state;
    // Unsigned arithmetic wraps modulo 2^32, which the sequence depends on. State 0 steps to 1.
    std::uint32_t Step() { return state = state * 0x08088405u + 1u; }
    unsigned char Byte() { return static_cast<unsigned char>(Step() >> 24); }
};

std::uint16_t SaltDrawnFrom(std::uint32_t seed)
{
    PlainGenerator g {seed};
    // The high half of the 64-bit product scales the draw to 0..65529, and adding 1 gives a salt
    // of 1..65530, never 0. From seed 0 the step is 1, the high half is 0 and the salt is 1.
    return static_cast<std::uint16_t>((std::uint64_t {g.Step()} * 65530) >> 32) + 1;
}

// The scrambled file of `data`: four check bytes, then each byte XOR the next draw.
std::string Scrambled(std::uint32_t seed, const std::string& data, std::uint32_t* endState = nullptr)
{
    PlainGenerator g {seed};
    std::string out;
    // The check bytes are the bare first four draws, so the first data byte is combined with the
    // fifth. Descrambling can compare them with its own draws before it writes any data.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(g.Byte()));
    for (char c : data)
        out.push_back(static_cast<char>(static_cast<unsigned char>(c) ^ g.Byte()));
    // The state after data.size() + 4 draws, which is what RandomSeed should hold after the real
    // run.
    if (endState)
        *endState = g.state;
    return out;
}

// Adding 0x100 forces three digits, and substr(3) drops the "0x1" in front, so leading zeros stay:
// 0x0F becomes 0x10F and then "0F".
std::string HexOf(const std::string& bytes)
{
    std::string out;
    for (unsigned char b : bytes)
        out += Hex(b + 0x100).substr(3);
    return out;
}

// The two helpers meet in enc.bin: a test may scramble first, or write that file itself, before it
// calls Descramble.
class Scrambler : public ::testing::Test {
protected:
    // The salt is an output. It is not stored in enc.bin, so the caller must keep it for
    // Descramble.
    bool Scramble(const std::string& data, const std::string& passphrase, std::uint16_t& salt)
    {
        dir.Write("in.bin", data);
        return ScrambleFile(host, dir.Path("in.bin"), dir.Path("enc.bin"), passphrase, salt);
    }
    bool Descramble(const std::string& passphrase, std::uint16_t salt)
    {
        return DescrambleFile(host, dir.Path("enc.bin"), dir.Path("out.bin"), passphrase, salt);
    }
    std::string Enc() const { return ReadBytes(dir.Path("enc.bin")); }
    std::string Out() const { return ReadBytes(dir.Path("out.bin")); }

    TestDir dir;
    RecordingHost host;
};

TEST(PassphraseKey, ShiftsInEachByte)
{
    struct Case {
        std::string passphrase;
        std::uint32_t key;
    };
    // The keys follow key = (key << 2) XOR byte in 32 bits. For "AB", 0x41 << 2 is 0x104, and XOR
    // 0x42 gives 0x146. A NUL ends the passphrase, so "ab\0cd" has the key of "ab", 0x1E6. In the
    // last case the first of 17 bytes has been shifted out entirely.
    const Case cases[] = {
        {"", 0}, {"A", 0x41}, {"AB", 0x146}, {"Secret", 0x13700}, {std::string("ab\0cd", 5), 0x1E6},
        {"\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 0x33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.passphrase);
        EXPECT_EQ(PassphraseKey(c.passphrase), c.key);
    }
}

TEST_F(Scrambler, GoldenVector)
{
    RandomSeed = 0x12345678;
    std::uint16_t salt = 0;
    ASSERT_TRUE(Scramble("Hello, world\n", "Secret", salt));
    EXPECT_EQ(salt, 52055);
    // Four check bytes and 13 data bytes make 17 bytes, or 34 digits. The keystream seed is
    // 0x13700 XOR 52055 = 0x1FC57, whose first draw is A0.
    EXPECT_EQ(HexOf(Enc()), "A0F131F021AAC2495F29E1C7700492999E");
    EXPECT_EQ(RandomSeed, 0x94D198A4u);
    // Ties the fixed bytes to the plain generator, which the other tests rely on for their
    // expected values.
    EXPECT_EQ(Enc(), Scrambled(0x13700u ^ 52055u, "Hello, world\n"));
}

TEST_F(Scrambler, SaltComesFromTheCurrentStateAndStaysInRange)
{
    struct Case {
        std::uint32_t seed;
        std::uint16_t salt;
    };
    // The first two seeds hit the ends of the range: 0x26B05733 steps to 0 and gives salt 1,
    // 0x4D60AE66 steps to 0xFFFFFFFF and gives 65530.
    const Case cases[] = {{0x26B05733, 1}, {0x4D60AE66, 65530}, {0, 1}, {0xCAFEF00D, SaltDrawnFrom(0xCAFEF00D)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        RandomSeed = c.seed;
        std::uint16_t salt = 0;
        ASSERT_TRUE(Scramble("", "", salt));
        EXPECT_EQ(salt, c.salt);
        // An empty passphrase seeds with the salt alone.
        EXPECT_EQ(Enc(), Scrambled(c.salt, ""));
    }
}

// Every size scrambles to n + 4 bytes of one draw per byte in file order,
// descrambles back, and leaves the generator after the last keystream byte.
TEST_F(Scrambler, RoundTripsAcrossChunkBoundaries)
{
    // Sizes on both sides of one and two chunks, where an off-by-one would lose or repeat a
    // keystream byte, and the empty file.
    const std::size_t sizes[] = {0, 1, ChunkSize - 1, ChunkSize, ChunkSize + 1, 2 * ChunkSize, 2 * ChunkSize + 1,
                                 100000};
    const std::string passphrase = "pass phrase ";
    for (std::size_t n : sizes) {
        SCOPED_TRACE(n);
        std::string data = RandomBytes(n, static_cast<unsigned>(n));
        FaultyFiles files;
        host.calls.clear();
        const std::uint32_t before = 0xABCD1234u + static_cast<std::uint32_t>(n);
        RandomSeed = before;
        std::uint16_t salt = 0;
        ASSERT_TRUE(Scramble(data, passphrase, salt));
        std::uint32_t endState = 0;
        EXPECT_EQ(salt, SaltDrawnFrom(before));
        EXPECT_EQ(Enc(), Scrambled(PassphraseKey(passphrase) ^ salt, data, &endState));
        EXPECT_EQ(RandomSeed, endState);

        // One position follows each chunk. An empty file has the total alone and no position.
        Calls progress {"SetTotal " + std::to_string(n)};
        // The check bytes go out in a write of their own, before the first chunk.
        std::vector<std::size_t> writes {4};
        for (std::size_t done = 0; done < n;) {
            std::size_t chunk = std::min(ChunkSize, n - done);
            writes.push_back(chunk);
            done += chunk;
            progress.push_back("SetPosition " + std::to_string(done));
        }
        Calls expected {"OpenProgress 2003"};
        expected.insert(expected.end(), progress.begin(), progress.end());
        expected.push_back("CloseProgress");
        EXPECT_EQ(host.calls, expected);
        EXPECT_EQ(files.WriteSizes("enc.bin"), writes);

        host.calls.clear();
        // Puts the generator elsewhere, so that descrambling must seed itself from the passphrase
        // and the salt instead of continuing from the state scrambling left.
        RandomSeed = 0;
        ASSERT_TRUE(Descramble(passphrase, salt));
        EXPECT_EQ(Out(), data);
        EXPECT_EQ(RandomSeed, endState);
        // Descrambling makes the same calls but for the number given to OpenProgress. The check
        // bytes are not counted in the total or the positions.
        expected.front() = "OpenProgress 2008";
        EXPECT_EQ(host.calls, expected);
        // The leading write of 4 is left out, as check bytes do not reach the output.
        EXPECT_EQ(files.WriteSizes("out.bin"), std::vector<std::size_t>(writes.begin() + 1, writes.end()));
    }
}

TEST_F(Scrambler, SameSaltGivesSameOutputFreshSaltAnother)
{
    const std::string data = TextBytes(5000);
    std::uint16_t first = 0, again = 0, fresh = 0;
    RandomSeed = 777;
    ASSERT_TRUE(Scramble(data, "Secret", first));
    std::string a = Enc();
    RandomSeed = 777;
    ASSERT_TRUE(Scramble(data, "Secret", again));
    EXPECT_EQ(again, first);
    EXPECT_EQ(Enc(), a);
    // RandomSeed is not set back here, so the salt is drawn from the state the second run left.
    ASSERT_TRUE(Scramble(data, "Secret", fresh));
    EXPECT_NE(fresh, first);
    EXPECT_NE(Enc(), a);
    ASSERT_TRUE(Descramble("Secret", fresh));
    EXPECT_EQ(Out(), data);
}

TEST_F(Scrambler, WrongPassphraseShowsOneBoxAndWritesNothing)
{
    const std::string data = RandomBytes(70000);
    std::uint16_t salt = 0;
    ASSERT_TRUE(Scramble(data, "Secret", salt));
    host.calls.clear();
    FaultyFiles files;
    EXPECT_FALSE(Descramble("secret", salt));
    EXPECT_EQ(host.Events(), (Calls {"OpenProgress 2008", WrongPassphraseBox, "CloseProgress"}));
    // The destination is created before the check bytes are compared, so a wrong passphrase leaves
    // an empty file behind.
    EXPECT_TRUE(Exists(dir.Path("out.bin")));
    EXPECT_EQ(Out(), "");
    EXPECT_TRUE(files.WriteSizes().empty());

    // The generator stops at the first check byte that differs.
    PlainGenerator g {PassphraseKey("secret") ^ salt};
    // The loop draws before it compares, so the expected state includes the draw that did not
    // match.
    std::string check = Enc().substr(0, 4);
    for (char c : check)
        if (g.Byte() != static_cast<unsigned char>(c))
            break;
    EXPECT_EQ(RandomSeed, g.state);
}

// With 0 or 3 bytes there is nothing complete to compare, so the outcome is a read error and not
// the box about the passphrase.
TEST_F(Scrambler, SourceShorterThanCheckBytesIsAReadError)
{
    for (const std::string source : {"", "abc"}) {
        SCOPED_TRACE(source.size());
        dir.Write("enc.bin", source);
        host.calls.clear();
        EXPECT_FALSE(Descramble("", 1));
        EXPECT_EQ(host.Events(),
                  (Calls {"OpenProgress 2008", "ReportReadError " + dir.Path("enc.bin"), "CloseProgress"}));
        EXPECT_EQ(Out(), "");
    }
}

// Passphrases whose keys agree open each other's files; the rest meet the box.
TEST_F(Scrambler, OnlyTheLastBytesOfAPassphraseCount)
{
    const std::string tail = "pqrstuvwxyzabcde";  // 16 letters
    auto flipCase = [&](std::size_t fromEnd) {    // 1 is the last byte
        std::string s = tail;
        // 0x20 is the case bit, bit 5. A byte n places from the end has been shifted by 2 * (n -
        // 1): at 15 the bit lands on 33 and is lost, at 14 it lands on 31 and still changes the
        // key.
        s[s.size() - fromEnd] ^= 0x20;
        return s;
    };
    struct Case {
        const char* name;
        std::string scrambleWith;
        std::string descrambleWith;
        bool same;
    };
    const Case cases[] = {
        {"17th from end", "X" + tail, "Y" + tail, true},
        {"longer start", "a long and quite different start " + tail, tail, true},
        {"case 16th from end", tail, flipCase(16), true},
        {"case 15th from end", tail, flipCase(15), true},
        {"case 14th from end", tail, flipCase(14), false},
        {"case of last byte", tail, flipCase(1), false},
        {"trailing space", "Secret", "Secret ", false},
    };
    const std::string data = RandomBytes(1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PassphraseKey(c.scrambleWith) == PassphraseKey(c.descrambleWith), c.same);
        std::uint16_t salt = 0;
        ASSERT_TRUE(Scramble(data, c.scrambleWith, salt));
        host.calls.clear();
        EXPECT_EQ(Descramble(c.descrambleWith, salt), c.same);
        EXPECT_EQ(Out(), c.same ? data : "");
        EXPECT_EQ(host.CallsStartingWith("MessageBox").size(), c.same ? 0u : 1u);
    }
}

struct FaultCase {
    const char* name;
    bool descramble;
    FileOp op;
    // Counted from 1 among the calls of this operation on this file.
    int nth;
    const char* file;
    // What the chosen call returns: -1 for a failure, 0 for an early end of the file, or a short
    // count.
    std::int64_t result;
    const char* report;  // the report and the file it names
    std::size_t left;    // bytes the destination holds afterwards
};

class ScramblerFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ScramblerFault, ReportsTheFileConcernedOnce)
{
    const FaultCase& c = GetParam();
    TestDir dir;
    std::string in = dir.Write("in.bin", RandomBytes(70000));
    RecordingHost host;
    std::uint16_t salt = 0;
    // The scrambled bytes are put back into in.bin, so both directions read in.bin and write
    // out.bin and the fault cases can name the same files.
    if (c.descramble) {
        ASSERT_TRUE(ScrambleFile(host, in, dir.Path("tmp.bin"), "key", salt));
        WriteBytes(in, ReadBytes(dir.Path("tmp.bin")));
        host.calls.clear();
    }
    // Made after the preparation, so its reads and writes do not count towards nth.
    FaultyFiles files;
    files.Fail(c.op, c.nth, c.file, c.result);
    std::string out = dir.Path("out.bin");
    EXPECT_FALSE(c.descramble ? DescrambleFile(host, in, out, "key", salt) : ScrambleFile(host, in, out, "key", salt));
    EXPECT_EQ(host.CallsStartingWith("Report"), (Calls {std::string(c.report) + " " + dir.Path(c.file)}));
    EXPECT_TRUE(host.CallsStartingWith("MessageBox").empty());
    EXPECT_EQ(host.calls.back(), "CloseProgress");
    EXPECT_EQ(host.openProgress, 0);
    EXPECT_EQ(ReadBytes(out).size(), c.left);
}

constexpr std::size_t Chunk = ChunkSize;

// The check bytes shift the counts. When scrambling, write 1 holds them and write 2 the first
// chunk, so a short write of 10 leaves 4 + 10 = 14 bytes. When descrambling, read 1 fetches them
// and read 3 is the second chunk, by which time one chunk has been written.
INSTANTIATE_TEST_SUITE_P(
    Faults, ScramblerFault,
    ::testing::Values(
        FaultCase {"ScrambleOpen", false, FileOp::OpenRead, 1, "in.bin", -1, "ReportOpenReadError", 0},
        FaultCase {"ScrambleCreate", false, FileOp::Create, 1, "out.bin", -1, "ReportCreateError", 0},
        FaultCase {"ScrambleCheckWrite", false, FileOp::Write, 1, "out.bin", -1, "ReportWriteError", 0},
        FaultCase {"ScrambleFirstRead", false, FileOp::Read, 1, "in.bin", -1, "ReportReadError", 4},
        FaultCase {"ScrambleSecondRead", false, FileOp::Read, 2, "in.bin", -1, "ReportReadError", 4 + Chunk},
        FaultCase {"ScrambleShrunk", false, FileOp::Read, 3, "in.bin", 0, "ReportReadError", 4 + 2 * Chunk},
        FaultCase {"ScrambleShortWrite", false, FileOp::Write, 2, "out.bin", 10, "ReportWriteError", 14},
        FaultCase {"DescrambleOpen", true, FileOp::OpenRead, 1, "in.bin", -1, "ReportOpenReadError", 0},
        FaultCase {"DescrambleCreate", true, FileOp::Create, 1, "out.bin", -1, "ReportCreateError", 0},
        FaultCase {"DescrambleCheckRead", true, FileOp::Read, 1, "in.bin", -1, "ReportReadError", 0},
        FaultCase {"DescrambleShrunk", true, FileOp::Read, 2, "in.bin", 0, "ReportReadError", 0},
        FaultCase {"DescrambleSecondRead", true, FileOp::Read, 3, "in.bin", -1, "ReportReadError", Chunk},
        FaultCase {"DescrambleWrite", true, FileOp::Write, 2, "out.bin", -1, "ReportWriteError", Chunk}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zarn::test
