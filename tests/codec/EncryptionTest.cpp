#include "codec/Encryption.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <numeric>
#include <optional>
#include <vector>

#include "support/TestFiles.h"

namespace zarn::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr KdfCost FastCost {1, 8};

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

std::array<std::uint8_t, HeaderSize> SomeHeader(std::uint8_t fill = 0x5A)
{
    std::array<std::uint8_t, HeaderSize> h {};
    h.fill(fill);
    return h;
}

// The prefix and the chunks of `data`, cut into pieces as the layout says.
Bytes SealAll(const Bytes& data, const std::string& passphrase, const std::array<std::uint8_t, HeaderSize>& header,
              KdfCost cost = FastCost)
{
    Sealer sealer;
    const Bytes pass = ToBytes(passphrase);
    EXPECT_TRUE(sealer.Start(pass, header, cost));
    Bytes out(sealer.Prefix().begin(), sealer.Prefix().end());
    std::size_t at = 0;
    do {
        const std::size_t n = std::min(PieceSize, data.size() - at);
        const bool last = at + n == data.size();
        Bytes chunk(n + ChunkOverhead);
        EXPECT_EQ(sealer.Seal({data.data() + at, n}, last, chunk), chunk.size());
        out.insert(out.end(), chunk.begin(), chunk.end());
        at += n;
        if (last)
            break;
    } while (true);
    return out;
}

struct Opened {
    OpenResult result;
    Bytes data;
    std::size_t failedChunk = 0;  // 1-based; 0 when every chunk opened
};

// Opens `sealed` chunk by chunk as a reader of the file does.
Opened OpenAll(const Bytes& sealed, const std::string& passphrase,
               const std::array<std::uint8_t, HeaderSize>& header)
{
    Opened o {OpenResult::Damaged, {}};
    if (sealed.size() < EncryptionPrefixSize)
        return o;
    Opener opener;
    const Bytes pass = ToBytes(passphrase);
    o.result = opener.Start(std::span<const std::uint8_t, EncryptionPrefixSize>(sealed.data(), EncryptionPrefixSize),
                            pass, header);
    if (o.result != OpenResult::Ok)
        return o;
    std::size_t at = EncryptionPrefixSize;
    std::size_t index = 0;
    do {
        const std::size_t n = std::min(SealedChunkSize, sealed.size() - at);
        Bytes piece(PieceSize);
        std::size_t got = 0;
        ++index;
        o.result = opener.Open({sealed.data() + at, n}, at + n == sealed.size(), piece, got);
        if (o.result != OpenResult::Ok) {
            o.failedChunk = index;
            return o;
        }
        o.data.insert(o.data.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got));
        at += n;
    } while (at < sealed.size());
    return o;
}

TEST(EncryptionPrefix, HasTheFixedBytesAndReadsBack)
{
    EncryptionPrefix p;
    p.cost = StandardKdfCost;
    std::iota(p.salt.begin(), p.salt.end(), std::uint8_t {0x10});
    std::iota(p.streamHeader.begin(), p.streamHeader.end(), std::uint8_t {0x40});
    const PrefixBytes bytes = WritePrefix(p);
    Bytes expected = {0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00};
    for (std::uint8_t b = 0x10; b < 0x20; ++b)
        expected.push_back(b);
    for (std::uint8_t b = 0x40; b < 0x58; ++b)
        expected.push_back(b);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), expected);

    EncryptionPrefix back;
    ASSERT_EQ(ParsePrefix(bytes, back), PrefixCheck::Usable);
    EXPECT_EQ(back.cost.opslimit, 3u);
    EXPECT_EQ(back.cost.memlimitKiB, 262144u);
    EXPECT_EQ(back.salt, p.salt);
    EXPECT_EQ(back.streamHeader, p.streamHeader);
}

TEST(EncryptionPrefix, ChecksLayoutAndCostRanges)
{
    struct Case {
        const char* name;
        std::uint8_t layout;
        std::uint32_t ops, memKiB;
        PrefixCheck expected;
    } cases[] = {
        {"Least", 1, 1, 8, PrefixCheck::Usable},
        {"Greatest", 1, 64, 1048576, PrefixCheck::Usable},
        {"NoPasses", 1, 0, 8, PrefixCheck::OutOfRange},
        {"TooManyPasses", 1, 65, 8, PrefixCheck::OutOfRange},
        {"HugePasses", 1, 0xFFFFFFFF, 8, PrefixCheck::OutOfRange},
        {"TooLittleMemory", 1, 1, 7, PrefixCheck::OutOfRange},
        {"TooMuchMemory", 1, 1, 1048577, PrefixCheck::OutOfRange},
        {"LayoutZero", 0, 3, 262144, PrefixCheck::UnknownLayout},
        {"LayoutTwo", 2, 3, 262144, PrefixCheck::UnknownLayout},
        {"LayoutTwoOutOfRange", 2, 0, 0, PrefixCheck::UnknownLayout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EncryptionPrefix p;
        p.layout = c.layout;
        p.cost = {c.ops, c.memKiB};
        EncryptionPrefix back;
        EXPECT_EQ(ParsePrefix(WritePrefix(p), back), c.expected);
    }
}

TEST(Encryption, RoundTripsAtPieceBoundaries)
{
    const auto header = SomeHeader();
    for (std::size_t size : {std::size_t {0}, std::size_t {1}, PieceSize - 1, PieceSize, PieceSize + 1,
                             3 * PieceSize, 3 * PieceSize + 5}) {
        SCOPED_TRACE(size);
        const Bytes data = ToBytes(RandomBytes(size, static_cast<unsigned>(size) + 1));
        const Bytes sealed = SealAll(data, "correct horse", header);
        const std::size_t pieces = size == 0 ? 1 : (size + PieceSize - 1) / PieceSize;
        EXPECT_EQ(sealed.size(), EncryptionPrefixSize + size + pieces * ChunkOverhead);
        const Opened o = OpenAll(sealed, "correct horse", header);
        ASSERT_EQ(o.result, OpenResult::Ok);
        EXPECT_EQ(o.data, data);
    }
}

// Opened with libsodium's own calls, following the layout byte by byte.
TEST(Encryption, SealedStreamOpensWithLibsodiumAlone)
{
    ASSERT_GE(sodium_init(), 0);
    const auto header = SomeHeader(0x33);
    const Bytes data = ToBytes(RandomBytes(PieceSize + 10, 8));
    const Bytes sealed = SealAll(data, "pw", header, {2, 64});
    ASSERT_EQ(sealed[0], 1);
    ASSERT_EQ(Bytes(sealed.begin() + 1, sealed.begin() + 9), (Bytes {2, 0, 0, 0, 64, 0, 0, 0}));
    unsigned char key[crypto_secretstream_xchacha20poly1305_KEYBYTES];
    ASSERT_EQ(crypto_pwhash(key, sizeof key, "pw", 2, sealed.data() + 9, 2, 64 * 1024, crypto_pwhash_ALG_ARGON2ID13), 0);
    crypto_secretstream_xchacha20poly1305_state state;
    ASSERT_EQ(crypto_secretstream_xchacha20poly1305_init_pull(&state, sealed.data() + 25, key), 0);
    Bytes plain(PieceSize);
    unsigned long long n = 0;
    unsigned char tag = 0xFF;
    ASSERT_EQ(crypto_secretstream_xchacha20poly1305_pull(&state, plain.data(), &n, &tag, sealed.data() + 49,
                                                         SealedChunkSize, header.data(), header.size()),
              0);
    EXPECT_EQ(n, PieceSize);
    EXPECT_EQ(tag, crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
    Bytes back(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(n));
    ASSERT_EQ(crypto_secretstream_xchacha20poly1305_pull(&state, plain.data(), &n, &tag,
                                                         sealed.data() + 49 + SealedChunkSize, 10 + 17, nullptr, 0),
              0);
    EXPECT_EQ(tag, crypto_secretstream_xchacha20poly1305_TAG_FINAL);
    back.insert(back.end(), plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(back, data);
    EXPECT_EQ(sealed.size(), 49 + SealedChunkSize + 10 + 17);
}

TEST(Encryption, SaltAndStreamHeaderAreFreshEachTime)
{
    const Bytes data = ToBytes("same data");
    const Bytes a = SealAll(data, "pw", SomeHeader());
    const Bytes b = SealAll(data, "pw", SomeHeader());
    EXPECT_NE(Bytes(a.begin() + 9, a.begin() + 25), Bytes(b.begin() + 9, b.begin() + 25));
    EXPECT_NE(Bytes(a.begin() + 25, a.begin() + 49), Bytes(b.begin() + 25, b.begin() + 49));
    EXPECT_NE(Bytes(a.begin() + 49, a.end()), Bytes(b.begin() + 49, b.end()));
}

TEST(Encryption, WriteCostIsRecordedInThePrefix)
{
    const KdfCost before = WriteKdfCost();
    EXPECT_EQ(before.opslimit, StandardKdfCost.opslimit);
    EXPECT_EQ(before.memlimitKiB, StandardKdfCost.memlimitKiB);
    SetWriteKdfCost({2, 16});
    Sealer sealer;
    const Bytes pass = ToBytes("pw");
    ASSERT_TRUE(sealer.Start(pass, SomeHeader()));
    SetWriteKdfCost(before);
    EncryptionPrefix p;
    ASSERT_EQ(ParsePrefix(sealer.Prefix(), p), PrefixCheck::Usable);
    EXPECT_EQ(p.cost.opslimit, 2u);
    EXPECT_EQ(p.cost.memlimitKiB, 16u);
}

// How a sealed stream of three and a half pieces is spoilt, and what opening it then says.
TEST(Encryption, DistinguishesWrongPassphraseFromDamage)
{
    const auto header = SomeHeader();
    const Bytes data = ToBytes(RandomBytes(3 * PieceSize + PieceSize / 2, 4));
    const Bytes sealed = SealAll(data, "pass phrase", header);
    const std::size_t second = EncryptionPrefixSize + SealedChunkSize;
    const std::size_t fourth = EncryptionPrefixSize + 3 * SealedChunkSize;

    auto flipped = [&](std::size_t at) {
        Bytes b = sealed;
        b[at] ^= 0x20;
        return b;
    };
    auto cut = [&](std::size_t size) { return Bytes(sealed.begin(), sealed.begin() + static_cast<std::ptrdiff_t>(size)); };
    auto swapped = [&] {
        Bytes b = sealed;
        std::swap_ranges(b.begin() + static_cast<std::ptrdiff_t>(second),
                         b.begin() + static_cast<std::ptrdiff_t>(second + SealedChunkSize),
                         b.begin() + static_cast<std::ptrdiff_t>(second + SealedChunkSize));
        return b;
    };
    Bytes appended = sealed;
    appended.insert(appended.end(), {1, 2, 3});
    Bytes extraChunk = sealed;
    extraChunk.insert(extraChunk.end(), sealed.begin() + static_cast<std::ptrdiff_t>(fourth), sealed.end());

    struct Case {
        const char* name;
        Bytes bytes;
        std::string passphrase;
        std::array<std::uint8_t, HeaderSize> header;
        OpenResult expected;
        std::size_t failedChunk;
    } cases[] = {
        {"Intact", sealed, "pass phrase", header, OpenResult::Ok, 0},
        {"OtherCase", sealed, "Pass phrase", header, OpenResult::WrongPassphrase, 1},
        {"TrailingSpace", sealed, "pass phrase ", header, OpenResult::WrongPassphrase, 1},
        {"OtherHeader", sealed, "pass phrase", SomeHeader(0x5B), OpenResult::WrongPassphrase, 1},
        {"FlippedSalt", flipped(10), "pass phrase", header, OpenResult::WrongPassphrase, 1},
        {"FlippedStreamHeader", flipped(30), "pass phrase", header, OpenResult::WrongPassphrase, 1},
        {"FlippedSecondChunk", flipped(second + 100), "pass phrase", header, OpenResult::Damaged, 2},
        {"FlippedSecondTag", flipped(second), "pass phrase", header, OpenResult::Damaged, 2},
        {"FlippedLastMac", flipped(sealed.size() - 1), "pass phrase", header, OpenResult::Damaged, 4},
        {"SwappedChunks", swapped(), "pass phrase", header, OpenResult::Damaged, 2},
        {"CutAtChunkEnd", cut(fourth), "pass phrase", header, OpenResult::Damaged, 3},
        {"CutInLastChunk", cut(sealed.size() - 1), "pass phrase", header, OpenResult::Damaged, 4},
        {"CutToPartOfTag", cut(fourth + 5), "pass phrase", header, OpenResult::Damaged, 4},
        {"BytesAppended", appended, "pass phrase", header, OpenResult::Damaged, 4},
        {"ChunkAfterFinal", extraChunk, "pass phrase", header, OpenResult::Damaged, 4},
        {"LayoutTwo",
         [&] {
             Bytes b = sealed;
             b[0] = 2;
             return b;
         }(),
         "pass phrase", header, OpenResult::UnknownLayout, 0},
        {"MemoryOutOfRange",
         [&] {
             Bytes b = sealed;
             b[8] = 0x10;  // over 256 GiB
             return b;
         }(),
         "pass phrase", header, OpenResult::Damaged, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Opened o = OpenAll(c.bytes, c.passphrase, c.header);
        EXPECT_EQ(o.result, c.expected);
        EXPECT_EQ(o.failedChunk, c.failedChunk);
        if (c.expected == OpenResult::Ok) {
            EXPECT_EQ(o.data, data);
        }
    }
}

TEST(Encryption, OpenerRefusesEverythingAfterAFailureOrTheEnd)
{
    const auto header = SomeHeader();
    const Bytes sealed = SealAll(ToBytes("short"), "pw", header);
    Opener opener;
    const Bytes pass = ToBytes("pw");
    ASSERT_EQ(opener.Start(std::span<const std::uint8_t, EncryptionPrefixSize>(sealed.data(), EncryptionPrefixSize),
                           pass, header),
              OpenResult::Ok);
    const std::span<const std::uint8_t> chunk(sealed.data() + EncryptionPrefixSize,
                                              sealed.size() - EncryptionPrefixSize);
    Bytes out(PieceSize);
    std::size_t got = 0;
    // A final chunk where more bytes follow is refused, and so is all that comes after.
    EXPECT_EQ(opener.Open(chunk, false, out, got), OpenResult::Damaged);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(opener.Open(chunk, true, out, got), OpenResult::Damaged);

    Opener again;
    ASSERT_EQ(again.Start(std::span<const std::uint8_t, EncryptionPrefixSize>(sealed.data(), EncryptionPrefixSize),
                          pass, header),
              OpenResult::Ok);
    ASSERT_EQ(again.Open(chunk, true, out, got), OpenResult::Ok);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 5), ToBytes("short"));
    EXPECT_EQ(again.Open(chunk, true, out, got), OpenResult::Damaged);
}

TEST(Encryption, SealerSealsNothingOutOfBounds)
{
    const Bytes piece(PieceSize + 1, 7);
    Bytes out(SealedChunkSize + 1);
    Sealer unstarted;
    EXPECT_EQ(unstarted.Seal({piece.data(), 10}, true, out), 0u);
    Sealer sealer;
    const Bytes pass = ToBytes("pw");
    ASSERT_TRUE(sealer.Start(pass, SomeHeader(), FastCost));
    EXPECT_EQ(sealer.Seal(piece, true, out), 0u);
    EXPECT_EQ(sealer.Seal({piece.data(), 10}, true, {out.data(), 26}), 0u);
    EXPECT_EQ(sealer.Seal({piece.data(), 10}, true, out), 27u);
}

TEST(SecretBytes, HoldsACopyAndMovesOwnership)
{
    SecretBytes a = SecretBytes::From("secret");
    ASSERT_TRUE(a.Valid());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.Data()), a.Size()), "secret");
    SecretBytes b = std::move(a);
    EXPECT_EQ(a.Size(), 0u);
    EXPECT_EQ(b.Size(), 6u);
    std::string text = "passphrase";
    WipeText(text);
    EXPECT_TRUE(text.empty());
}

} // namespace
} // namespace zarn::test
