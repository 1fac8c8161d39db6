/*
 * Seals data into an encrypted stream and opens it again, checking exact bytes, sizes and the
 * result given for each kind of spoilt input. SealAll plays the writer and OpenAll the reader;
 * both derive the key from a passphrase and the salt in the prefix, then drive a framer through
 * Begin, Update and End in that order. The stream is a 49-byte prefix, a sealed metadata chunk,
 * then data chunks of which the last is marked final. Two tests replace one side with libsodium's
 * own calls, so the format does not rest on two halves that merely agree.
 */
#include "codec/EncryptionFramer.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <algorithm>
#include <numeric>
#include <vector>

#include "support/TestFiles.h"

namespace zarn::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
// One pass and 8 KiB, the least that ParsePrefix accepts, so that the many key derivations here
// take little time.
constexpr KdfCost FastCost {1, 8};
// As a step this means all at once. The loops take the smaller of step and what is left before
// adding, so it cannot overflow an offset.
constexpr std::size_t Whole = SIZE_MAX;

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The header is not part of the sealed stream but is authenticated with its first chunk, so
// opening with another fill must fail.
std::array<std::uint8_t, HeaderSize> SomeHeader(std::uint8_t fill = 0x5A)
{
    std::array<std::uint8_t, HeaderSize> h {};
    h.fill(fill);
    return h;
}

// The salt must point to KdfSaltSize readable bytes, which are copied into the fixed-size array
// DeriveKey takes. The same passphrase, salt and cost give the same key, which is how the reader
// arrives at the writer's.
SecretBytes KeyOf(const std::string& passphrase, const std::uint8_t* salt, KdfCost cost = FastCost)
{
    std::array<std::uint8_t, KdfSaltSize> s {};
    std::copy(salt, salt + KdfSaltSize, s.begin());
    SecretBytes key;
    EXPECT_TRUE(DeriveKey(ToBytes(passphrase), s, cost, key));
    return key;
}

// The values are chosen so that byte order shows: 0x206F is written as 6F 20, and 123456 = 0x1E240
// as 40 E2 01 and five zeros.
SealedMetadata SomeMetadata()
{
    SealedMetadata m;
    m.name = "report.txt";
    m.message = "for you";
    m.date = 0x206F;
    m.time = 0x70F0;
    m.length = 123456;
    return m;
}

// Method 3 of `data`, fed to the framer `step` bytes at a time.
Bytes SealAll(const Bytes& data, const std::string& passphrase, const std::array<std::uint8_t, HeaderSize>& header,
              std::size_t step = Whole, KdfCost cost = FastCost, const SealedMetadata& metadata = SomeMetadata())
{
    EncryptionPrefix prefix;
    prefix.cost = cost;
    // The salt is drawn here and not by the framer, because the key that Begin needs is derived
    // from it.
    randombytes_buf(prefix.salt.data(), prefix.salt.size());
    const PrefixBytes bytes = WritePrefix(prefix);
    const SecretBytes key = KeyOf(passphrase, prefix.salt.data(), cost);
    EncryptFramer framer;
    Bytes out;
    // The 25 bytes are layout 1, cost 4 + 4 and salt 16. The 24 bytes of stream header that
    // complete the prefix come from the framer, which writes the whole prefix to out.
    EXPECT_TRUE(framer.Begin(key, {bytes.data(), 25}, header, metadata, out));
    for (std::size_t at = 0; at < data.size(); at += std::min(step, data.size() - at))
        framer.Update({data.data() + at, std::min(step, data.size() - at)}, out);
    // End is needed even for empty data, as it writes the final chunk. A last full piece can only
    // be marked final once it is known that nothing follows.
    framer.End(out);
    return out;
}

struct Opened {
    // Starting as Damaged lets the early returns in OpenAll report a short stream or an unusable
    // cost without setting anything.
    OpenResult result = OpenResult::Damaged;
    Bytes data;
    SealedMetadata metadata;
};

// Opens method 3 `sealed` as a reader does, `step` bytes at a time.
Opened OpenAll(const Bytes& sealed, const std::string& passphrase, const std::array<std::uint8_t, HeaderSize>& header,
               std::size_t step = Whole)
{
    Opened o;
    if (sealed.size() < EncryptionPrefixSize)
        return o;
    EncryptionPrefix prefix;
    const std::span<const std::uint8_t, EncryptionPrefixSize> prefixBytes(sealed.data(), EncryptionPrefixSize);
    // The prefix is checked before KeyOf runs, so a cost out of range is refused without spending
    // its time and memory.
    switch (ParsePrefix(prefixBytes, prefix)) {
    case PrefixCheck::UnknownLayout: o.result = OpenResult::UnknownLayout; return o;
    case PrefixCheck::OutOfRange: return o;
    case PrefixCheck::Usable: break;
    }
    DecryptFramer framer;
    // The layout decides what the first chunk is: data in layout 1, sealed metadata in layout 2.
    o.result = framer.Begin(KeyOf(passphrase, prefix.salt.data(), prefix.cost), prefixBytes, header,
                            prefix.layout == 1 ? ChunkLayout::PlainMetadata : ChunkLayout::SealedMetadata, true);
    std::span<const std::uint8_t> rest(sealed.data() + EncryptionPrefixSize, sealed.size() - EncryptionPrefixSize);
    std::span<const std::uint8_t> piece;
    while (o.result == OpenResult::Ok && !rest.empty()) {
        std::size_t used = 0;
        // Update may take fewer bytes than it is offered, so the rest moves on by used and not by
        // step. The loop ends only if each Ok call takes at least one byte.
        o.result = framer.Update(rest.first(std::min(step, rest.size())), used, piece);
        o.data.insert(o.data.end(), piece.begin(), piece.end());
        rest = rest.subspan(used);
    }
    if (o.result == OpenResult::Ok) {
        // The last piece comes out of End, since only the end of the input shows which chunk is
        // the last. Leaving this call out would lose data and miss a stream cut at a chunk
        // boundary.
        o.result = framer.End(piece);
        o.data.insert(o.data.end(), piece.begin(), piece.end());
    }
    if (framer.HasMetadata())
        o.metadata = framer.Metadata();
    return o;
}

TEST(EncryptionPrefix, HasTheFixedBytesAndReadsBack)
{
    EncryptionPrefix p;
    p.cost = StandardKdfCost;
    std::iota(p.salt.begin(), p.salt.end(), std::uint8_t {0x10});
    std::iota(p.streamHeader.begin(), p.streamHeader.end(), std::uint8_t {0x40});
    const PrefixBytes bytes = WritePrefix(p);
    // Layout 2, then both costs with the low byte first: 3 passes as 03 00 00 00 and 262144 =
    // 0x40000 KiB as 00 00 04 00. The salt follows at 9 and the stream header at 25, up to 49.
    Bytes expected = {0x02, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00};
    for (std::uint8_t b = 0x10; b < 0x20; ++b)
        expected.push_back(b);
    for (std::uint8_t b = 0x40; b < 0x58; ++b)
        expected.push_back(b);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), expected);

    EncryptionPrefix back;
    ASSERT_EQ(ParsePrefix(bytes, back), PrefixCheck::Usable);
    EXPECT_EQ(back.layout, 2);
    EXPECT_EQ(back.cost.opslimit, 3u);
    EXPECT_EQ(back.cost.memlimitKiB, 262144u);
    EXPECT_EQ(back.salt, p.salt);
    EXPECT_EQ(back.streamHeader, p.streamHeader);
}

TEST(EncryptionPrefix, ChecksLayoutAndCostRanges)
{
    // Passes may be 1 to 16 and memory 8 to 1048576 KiB, with the same limit on passes for layout
    // 1, where 64 is refused. The layout is judged first: LayoutThreeOutOfRange has unusable costs
    // too but must report UnknownLayout.
    struct Case {
        const char* name;
        std::uint8_t layout;
        std::uint32_t ops, memKiB;
        PrefixCheck expected;
    } cases[] = {
        {"Least", 2, 1, 8, PrefixCheck::Usable},
        {"Greatest", 2, 16, 1048576, PrefixCheck::Usable},
        {"LayoutOne", 1, 3, 262144, PrefixCheck::Usable},
        {"NoPasses", 2, 0, 8, PrefixCheck::OutOfRange},
        {"SeventeenPasses", 2, 17, 8, PrefixCheck::OutOfRange},
        {"OldGreatestPasses", 1, 64, 8, PrefixCheck::OutOfRange},
        {"HugePasses", 2, 0xFFFFFFFF, 8, PrefixCheck::OutOfRange},
        {"TooLittleMemory", 2, 1, 7, PrefixCheck::OutOfRange},
        {"TooMuchMemory", 2, 1, 1048577, PrefixCheck::OutOfRange},
        {"LayoutZero", 0, 3, 262144, PrefixCheck::UnknownLayout},
        {"LayoutThree", 3, 3, 262144, PrefixCheck::UnknownLayout},
        {"LayoutThreeOutOfRange", 3, 0, 0, PrefixCheck::UnknownLayout},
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

// Every size where the pieces change, fed in spans that cross them in every way.
TEST(EncryptionFramer, RoundTripsAtPieceBoundariesInAnySpans)
{
    const auto header = SomeHeader();
    for (std::size_t size : {std::size_t {0}, std::size_t {1}, PieceSize - 1, PieceSize, PieceSize + 1,
                             3 * PieceSize, 3 * PieceSize + 5}) {
        const Bytes data = ToBytes(RandomBytes(size, static_cast<unsigned>(size) + 1));
        // The same step is used for sealing and for opening, where chunks are longer than pieces,
        // so one value meets the boundaries at different places on the two sides.
        for (std::size_t step : {Whole, std::size_t {1000}, PieceSize, PieceSize + 1, SealedChunkSize}) {
            SCOPED_TRACE(std::to_string(size) + " bytes in steps of " + std::to_string(step));
            const Bytes sealed = SealAll(data, "correct horse", header, step);
            // Rounds up, with one piece even for no data: 3 * PieceSize + 5 needs four, and
            // exactly 3 * PieceSize needs three with no empty chunk after them.
            const std::size_t pieces = size == 0 ? 1 : (size + PieceSize - 1) / PieceSize;
            // Besides the data there is only the prefix, the metadata chunk and a fixed overhead
            // for each piece; no lengths are stored.
            EXPECT_EQ(sealed.size(), EncryptionPrefixSize + MetadataChunkSize + size + pieces * ChunkOverhead);
            const Opened o = OpenAll(sealed, "correct horse", header, step);
            ASSERT_EQ(o.result, OpenResult::Ok);
            EXPECT_EQ(o.data, data);
            EXPECT_EQ(o.metadata.name, "report.txt");
        }
    }
    // Byte by byte, over the edges of the metadata chunk and of a piece.
    const Bytes data = ToBytes(RandomBytes(PieceSize + 3, 5));
    const Bytes sealed = SealAll(data, "pw", header, 1);
    const Opened o = OpenAll(sealed, "pw", header, 1);
    ASSERT_EQ(o.result, OpenResult::Ok);
    EXPECT_EQ(o.data, data);
}

// Opened with libsodium's own calls, following the layout byte by byte.
TEST(EncryptionFramer, SealedStreamOpensWithLibsodiumAlone)
{
    ASSERT_GE(sodium_init(), 0);
    const auto header = SomeHeader(0x33);
    const Bytes data = ToBytes(RandomBytes(PieceSize + 10, 8));
    // A cost other than FastCost, with two different numbers, would show if passes and memory were
    // swapped.
    const Bytes sealed = SealAll(data, "pw", header, Whole, {2, 64});
    ASSERT_EQ(sealed[0], 2);
    ASSERT_EQ(Bytes(sealed.begin() + 1, sealed.begin() + 9), (Bytes {2, 0, 0, 0, 64, 0, 0, 0}));
    unsigned char key[crypto_secretstream_xchacha20poly1305_KEYBYTES];
    // The prefix holds memory in KiB while libsodium takes bytes, hence 64 * 1024. The salt is
    // read straight from offset 9.
    ASSERT_EQ(crypto_pwhash(key, sizeof key, "pw", 2, sealed.data() + 9, 2, 64 * 1024, crypto_pwhash_ALG_ARGON2ID13), 0);
    crypto_secretstream_xchacha20poly1305_state state;
    ASSERT_EQ(crypto_secretstream_xchacha20poly1305_init_pull(&state, sealed.data() + 25, key), 0);

    // The first chunk authenticates the header followed by the whole 49-byte prefix. A change to
    // either therefore shows there, even where it leaves the key alone.
    Bytes extra(header.begin(), header.end());
    extra.insert(extra.end(), sealed.begin(), sealed.begin() + 49);
    Bytes meta(512);
    unsigned long long n = 0;
    // 0xFF is none of libsodium's stream tags, so the comparison below cannot pass on a value left
    // over from here.
    unsigned char tag = 0xFF;
    // The metadata is always padded to 512 bytes, which with 17 of overhead make 529, so its size
    // gives away nothing about the name or message.
    ASSERT_EQ(crypto_secretstream_xchacha20poly1305_pull(&state, meta.data(), &n, &tag, sealed.data() + 49, 529,
                                                         extra.data(), extra.size()),
              0);
    EXPECT_EQ(n, 512u);
    EXPECT_EQ(tag, crypto_secretstream_xchacha20poly1305_TAG_PUSH);
    // A leading 1, then each text behind a length byte, then date and time in two bytes each and
    // the length in eight, low byte first. That is 2 + 10 + 1 + 7 + 12 = 32 bytes, and the rest
    // must be zero.
    Bytes fields = {1, 10};
    for (char c : std::string("report.txt"))
        fields.push_back(static_cast<std::uint8_t>(c));
    fields.push_back(7);
    for (char c : std::string("for you"))
        fields.push_back(static_cast<std::uint8_t>(c));
    fields.insert(fields.end(), {0x6F, 0x20, 0xF0, 0x70, 0x40, 0xE2, 0x01, 0, 0, 0, 0, 0});
    EXPECT_EQ(Bytes(meta.begin(), meta.begin() + static_cast<std::ptrdiff_t>(fields.size())), fields);
    EXPECT_TRUE(std::all_of(meta.begin() + static_cast<std::ptrdiff_t>(fields.size()), meta.end(),
                            [](std::uint8_t b) { return b == 0; }));

    const std::size_t first = 49 + 529;
    Bytes plain(PieceSize);
    // The same state has to be used chunk after chunk in order, because libsodium ties each chunk
    // to those before it. Data chunks carry no additional data.
    ASSERT_EQ(crypto_secretstream_xchacha20poly1305_pull(&state, plain.data(), &n, &tag, sealed.data() + first,
                                                         SealedChunkSize, nullptr, 0),
              0);
    EXPECT_EQ(n, PieceSize);
    EXPECT_EQ(tag, crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
    Bytes back(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(n));
    ASSERT_EQ(crypto_secretstream_xchacha20poly1305_pull(&state, plain.data(), &n, &tag,
                                                         sealed.data() + first + SealedChunkSize, 10 + 17, nullptr, 0),
              0);
    EXPECT_EQ(tag, crypto_secretstream_xchacha20poly1305_TAG_FINAL);
    back.insert(back.end(), plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(back, data);
    // 10 + 17 is the short last chunk, and the check shows that nothing is written after it.
    EXPECT_EQ(sealed.size(), first + SealedChunkSize + 10 + 17);
}

// Layout 1, as written before the metadata was sealed, built with libsodium alone.
TEST(EncryptionFramer, ReadsLayoutOne)
{
    ASSERT_GE(sodium_init(), 0);
    const auto header = SomeHeader(0x44);
    const Bytes data = ToBytes(RandomBytes(PieceSize + 99, 9));
    EncryptionPrefix prefix;
    prefix.layout = 1;
    prefix.cost = FastCost;
    randombytes_buf(prefix.salt.data(), prefix.salt.size());
    const SecretBytes key = KeyOf("old", prefix.salt.data());
    crypto_secretstream_xchacha20poly1305_state state;
    // This call fills in the stream header, so it has to come before WritePrefix copies the prefix
    // out.
    crypto_secretstream_xchacha20poly1305_init_push(&state, prefix.streamHeader.data(), key.Data());
    const PrefixBytes bytes = WritePrefix(prefix);
    Bytes sealed(bytes.begin(), bytes.end());
    for (std::size_t at = 0; at < data.size(); at += PieceSize) {
        const std::size_t n = std::min(PieceSize, data.size() - at);
        Bytes chunk(n + ChunkOverhead);
        // With PieceSize + 99 bytes this is false for the first, full chunk and true for the
        // second of 99 bytes. Without the final tag the reader would take the stream for one that
        // was cut.
        const bool last = at + n == data.size();
        // In this layout the first data chunk authenticates the header alone, without the prefix,
        // and no metadata chunk comes before it.
        crypto_secretstream_xchacha20poly1305_push(&state, chunk.data(), nullptr, data.data() + at, n,
                                                   at == 0 ? header.data() : nullptr, at == 0 ? HeaderSize : 0,
                                                   last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL
                                                        : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
        sealed.insert(sealed.end(), chunk.begin(), chunk.end());
    }
    for (std::size_t step : {Whole, std::size_t {777}}) {
        SCOPED_TRACE(step);
        const Opened o = OpenAll(sealed, "old", header, step);
        ASSERT_EQ(o.result, OpenResult::Ok);
        EXPECT_EQ(o.data, data);
    }
    // The first chunk is the first that can fail, so a wrong key and a wrong header give the same
    // answer.
    EXPECT_EQ(OpenAll(sealed, "new", header).result, OpenResult::WrongPassphrase);
    EXPECT_EQ(OpenAll(sealed, "old", SomeHeader(0x45)).result, OpenResult::WrongPassphrase);
}

TEST(EncryptionFramer, SaltStreamHeaderAndChunksAreFreshEachTime)
{
    const Bytes data = ToBytes("same data");
    const Bytes a = SealAll(data, "pw", SomeHeader());
    const Bytes b = SealAll(data, "pw", SomeHeader());
    // The salt at 9 to 24 comes from SealAll, the stream header at 25 to 48 from the framer. Both
    // differ between two runs over equal input, and so does all that is sealed after them.
    EXPECT_NE(Bytes(a.begin() + 9, a.begin() + 25), Bytes(b.begin() + 9, b.begin() + 25));
    EXPECT_NE(Bytes(a.begin() + 25, a.begin() + 49), Bytes(b.begin() + 25, b.begin() + 49));
    EXPECT_NE(Bytes(a.begin() + 49, a.end()), Bytes(b.begin() + 49, b.end()));
}

// How a sealed stream of three and a half pieces is spoilt, and what opening it then says.
TEST(EncryptionFramer, DistinguishesWrongPassphraseFromDamage)
{
    const auto header = SomeHeader();
    const Bytes data = ToBytes(RandomBytes(3 * PieceSize + PieceSize / 2, 4));
    const Bytes sealed = SealAll(data, "pass phrase", header);
    // Four data chunks start here, three full ones and a half one; second and fourth are the
    // offsets of two of them.
    const std::size_t firstData = EncryptionPrefixSize + MetadataChunkSize;
    const std::size_t second = firstData + SealedChunkSize;
    const std::size_t fourth = firstData + 3 * SealedChunkSize;
    auto range = [&](std::size_t from, std::size_t to) {
        return Bytes(sealed.begin() + static_cast<std::ptrdiff_t>(from), sealed.begin() + static_cast<std::ptrdiff_t>(to));
    };
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes b;
        for (const Bytes& p : parts)
            b.insert(b.end(), p.begin(), p.end());
        return b;
    };
    // Flipping one bit always changes the byte, whatever its value, so each such case really
    // differs from the intact stream.
    auto flipped = [&](std::size_t at) {
        Bytes b = sealed;
        b[at] ^= 0x20;
        return b;
    };
    auto withByte = [&](std::size_t at, std::uint8_t value) {
        Bytes b = sealed;
        b[at] = value;
        return b;
    };
    const Bytes prefix = range(0, EncryptionPrefixSize);
    const Bytes metadata = range(EncryptionPrefixSize, firstData);
    const Bytes chunks = range(firstData, sealed.size());

    // If the first sealed chunk does not open, the answer is WrongPassphrase, because a wrong key
    // and altered bytes look alike there. Once it has opened, the key is known to be right and a
    // later failure is Damaged. So MetadataTwice, where the copy stands in place of the first data
    // chunk, is damage, while MetadataAfterData already fails on its first chunk. Too few bytes
    // for the metadata chunk also count as damage.
    struct Case {
        const char* name;
        Bytes bytes;
        std::string passphrase;
        std::array<std::uint8_t, HeaderSize> header;
        OpenResult expected;
    } cases[] = {
        {"Intact", sealed, "pass phrase", header, OpenResult::Ok},
        {"OtherCase", sealed, "Pass phrase", header, OpenResult::WrongPassphrase},
        {"TrailingSpace", sealed, "pass phrase ", header, OpenResult::WrongPassphrase},
        {"OtherHeader", sealed, "pass phrase", SomeHeader(0x5B), OpenResult::WrongPassphrase},
        {"FlippedSalt", flipped(10), "pass phrase", header, OpenResult::WrongPassphrase},
        {"FlippedStreamHeader", flipped(30), "pass phrase", header, OpenResult::WrongPassphrase},
        {"FlippedMetadata", flipped(EncryptionPrefixSize + 40), "pass phrase", header, OpenResult::WrongPassphrase},
        {"MetadataRemoved", join({prefix, chunks}), "pass phrase", header, OpenResult::WrongPassphrase},
        {"MetadataTwice", join({prefix, metadata, metadata, chunks}), "pass phrase", header, OpenResult::Damaged},
        {"MetadataAfterData", join({prefix, range(firstData, second), metadata, range(second, sealed.size())}),
         "pass phrase", header, OpenResult::WrongPassphrase},
        {"FlippedFirstData", flipped(firstData + 100), "pass phrase", header, OpenResult::Damaged},
        {"FlippedSecondTag", flipped(second), "pass phrase", header, OpenResult::Damaged},
        {"FlippedLastMac", flipped(sealed.size() - 1), "pass phrase", header, OpenResult::Damaged},
        {"SwappedChunks", join({prefix, metadata, range(second, second + SealedChunkSize), range(firstData, second),
                                range(second + SealedChunkSize, sealed.size())}),
         "pass phrase", header, OpenResult::Damaged},
        {"CutAfterMetadata", range(0, firstData), "pass phrase", header, OpenResult::Damaged},
        {"CutInMetadata", range(0, firstData - 1), "pass phrase", header, OpenResult::Damaged},
        {"CutAtChunkEnd", range(0, fourth), "pass phrase", header, OpenResult::Damaged},
        {"CutInLastChunk", range(0, sealed.size() - 1), "pass phrase", header, OpenResult::Damaged},
        {"CutToPartOfTag", range(0, fourth + 5), "pass phrase", header, OpenResult::Damaged},
        {"BytesAppended", join({sealed, {1, 2, 3}}), "pass phrase", header, OpenResult::Damaged},
        {"ChunkAfterFinal", join({sealed, range(fourth, sealed.size())}), "pass phrase", header, OpenResult::Damaged},
        {"LayoutThree", withByte(0, 3), "pass phrase", header, OpenResult::UnknownLayout},
        {"ReadAsLayoutOne", withByte(0, 1), "pass phrase", header, OpenResult::WrongPassphrase},
        {"MemoryOutOfRange", withByte(8, 0x10), "pass phrase", header, OpenResult::Damaged},
    };
    // MemoryOutOfRange sets the top byte of the memory cost, turning 8 KiB into 0x10000008, so
    // ParsePrefix refuses it before a key is derived. CutAtChunkEnd leaves only whole, genuine
    // chunks, and the missing final tag alone gives it away.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Opened o = OpenAll(c.bytes, c.passphrase, c.header);
        EXPECT_EQ(o.result, c.expected);
        // Data is compared only for the intact stream. OpenAll keeps pieces as they arrive, so a
        // damaged one may have given some before it failed.
        if (c.expected == OpenResult::Ok) {
            EXPECT_EQ(o.data, data);
        }
    }
}

TEST(EncryptionFramer, RefusesEverythingAfterAFailureOrTheEnd)
{
    const auto header = SomeHeader();
    const Bytes sealed = SealAll(ToBytes("short"), "pw", header);
    EncryptionPrefix prefix;
    const std::span<const std::uint8_t, EncryptionPrefixSize> prefixBytes(sealed.data(), EncryptionPrefixSize);
    ASSERT_EQ(ParsePrefix(prefixBytes, prefix), PrefixCheck::Usable);
    const SecretBytes key = KeyOf("pw", prefix.salt.data());
    const std::span<const std::uint8_t> chunks(sealed.data() + EncryptionPrefixSize,
                                               sealed.size() - EncryptionPrefixSize);
    std::span<const std::uint8_t> piece;
    std::size_t used = 0;

    DecryptFramer framer;
    ASSERT_EQ(framer.Begin(key, prefixBytes, header, ChunkLayout::SealedMetadata, true), OpenResult::Ok);
    // One call goes through the metadata chunk and takes in the short data chunk, which is handed
    // out only by End.
    ASSERT_EQ(framer.Update(chunks, used, piece), OpenResult::Ok);
    ASSERT_EQ(framer.End(piece), OpenResult::Ok);
    EXPECT_EQ(Bytes(piece.begin(), piece.end()), ToBytes("short"));
    // A finished framer has to refuse more calls, or a caller could take a second End for another
    // valid piece.
    EXPECT_EQ(framer.End(piece), OpenResult::Damaged);
    EXPECT_EQ(framer.Update(chunks, used, piece), OpenResult::Damaged);

    DecryptFramer unstarted;
    EXPECT_EQ(unstarted.Update(chunks, used, piece), OpenResult::Damaged);
    EXPECT_EQ(unstarted.End(piece), OpenResult::Damaged);

    // A final chunk where more bytes follow fails, and so does all that comes after.
    DecryptFramer again;
    ASSERT_EQ(again.Begin(key, prefixBytes, header, ChunkLayout::SealedMetadata, true), OpenResult::Ok);
    Bytes padded(chunks.begin(), chunks.end());
    // The zeros bring the data chunk to full size with one byte more behind it. Update then has a
    // chunk that cannot be the last and must refuse it itself, without leaving it to End.
    padded.resize(MetadataChunkSize + SealedChunkSize + 1);
    EXPECT_EQ(again.Update(padded, used, piece), OpenResult::Damaged);
    // Bytes that did not authenticate must not reach the caller.
    EXPECT_TRUE(piece.empty());
    EXPECT_EQ(again.End(piece), OpenResult::Damaged);
}

TEST(SealedMetadata, KeepsNamesOfUpTo255BytesWhole)
{
    // In CharacterAcross255 the name has 254 + 2 = 256 bytes, and a cut at 255 would keep half of
    // the two-byte character, so the whole character goes. Byte256 has no such character and keeps
    // 255.
    struct Case {
        const char* name;
        std::string stored;
        std::string expected;
    } cases[] = {
        {"Empty", "", ""},
        {"Short", "a.txt", "a.txt"},
        {"Byte255", std::string(255, 'n'), std::string(255, 'n')},
        {"Byte256", std::string(256, 'n'), std::string(255, 'n')},
        {"CharacterAcross255", std::string(254, 'n') + "\xC3\xA9", std::string(254, 'n')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SealedMetadata m = SomeMetadata();
        m.name = c.stored;
        // Messages are cut to 80 bytes. With the longest name the fields then take 2 + 255 + 1 +
        // 80 + 12 = 350 bytes, which fits into the 512 of the chunk.
        m.message = std::string(90, 'm');
        m.length = UnknownLength;
        const MetadataBytes bytes = WriteMetadata(m);
        SealedMetadata back;
        ASSERT_TRUE(ParseMetadata(bytes, back));
        EXPECT_EQ(back.name, c.expected);
        EXPECT_EQ(back.message, std::string(80, 'm'));
        EXPECT_EQ(back.date, m.date);
        EXPECT_EQ(back.time, m.time);
        EXPECT_EQ(back.length, UnknownLength);
    }
}

TEST(SealedMetadata, RefusesWhatIsNoMetadata)
{
    const MetadataBytes good = WriteMetadata(SomeMetadata());
    auto with = [&](std::size_t at, std::uint8_t value) {
        MetadataBytes b = good;
        b[at] = value;
        return b;
    };
    // Name 10 bytes at 2; message length at 12, 7 bytes; the fields end at 32.
    const MetadataBytes cases[] = {with(0, 2), with(0, 0), with(12, 81), with(32, 1), with(511, 1)};
    for (const MetadataBytes& bytes : cases) {
        SealedMetadata m;
        EXPECT_FALSE(ParseMetadata(bytes, m));
    }
    SealedMetadata m;
    // The fields after the message move up by one byte and still end in zeros, so the parser
    // accepts them with other values: the date is now read from 20 F0. Only lengths, the first
    // byte and the padding tell metadata from other bytes.
    EXPECT_TRUE(ParseMetadata(with(12, 8), m));  // one byte more of message, one less of padding
}

TEST(SecretBytes, HoldsACopyAndMovesOwnership)
{
    SecretBytes a = SecretBytes::From("secret");
    ASSERT_TRUE(a.Valid());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.Data()), a.Size()), "secret");
    // The source must end up empty, so that only one object owns the secret afterwards.
    SecretBytes b = std::move(a);
    EXPECT_EQ(a.Size(), 0u);
    EXPECT_EQ(b.Size(), 6u);
    std::string text = "passphrase";
    WipeText(text);
    EXPECT_TRUE(text.empty());
    SecretVector grown;
    // Growing one element at a time makes the vector move to larger storage many times, and the
    // contents must survive each move. The last value is 99999 modulo 256 = 159.
    for (int i = 0; i < 100000; ++i)
        grown.push_back(static_cast<unsigned char>(i));
    EXPECT_EQ(grown[99999], static_cast<unsigned char>(99999));
}

} // namespace
} // namespace zarn::test
