// Method 3 through the encode and decode pipelines, and its files read back
// with libsodium alone.
#include <gtest/gtest.h>
#include <sodium.h>

#include "codec/Encryption.h"
#include "transfer/Uuencode.h"
#include "app/PipelineFixture.h"
#include "app/SourceDescription.h"
#include "support/CheapKdf.h"
#include "transfer/IdentityFile.h"

namespace zarn::test {
namespace {

using Calls = std::vector<std::string>;

// The boxes are compared as whole strings, flags and caption included, so a change to a message in
// the program has to be repeated here.
const std::string WrongPassphraseBox =
    "MessageBox 0x10 Operation failed.|The Passphrase seems to be wrong. Please note that the Passphrase is "
    "case-sensitive and that all spaces, whether trailing or within the phrase, are significant.";
const std::string DamagedBox =
    "MessageBox 0x10 Operation failed.|The file is damaged: its data does not match the check stored in it.";
const std::string NotForUsBox = "MessageBox 0x10 Operation failed.|This file is not encrypted to any of your keys.";
const std::string NoIdentityBox =
    "MessageBox 0x10 Operation failed.|There is no identity of yours to open this file with.";
// An unknown layout is refused with a different caption and flag value from the failures above,
// because the file may be intact and merely newer.
const std::string UnknownLayoutBox =
    "MessageBox 0x30 Cannot descramble.|This file is scrambled with an unknown method. Most likely, it has been "
    "created by a newer program version.";

// Fixture for encrypted files: Encrypt uses the fixture's own host, while Decode takes a host from
// the caller, so a test can decode many times with a clean record of calls.
class EncryptionPipeline : public PipelineTest {
protected:
    // Lives as long as the test and keeps key derivation cheap: files written under it carry 1
    // pass and 8 KiB, as FileDecryptsWithLibsodiumAlone checks.
    CheapKdf cheapKdf;

    // Encodes `data` with encryption; returns the encoded file's path.
    std::string Encrypt(const std::string& data, bool compress, bool uuencode, const std::string& passphrase = "pw",
                        const std::string& message = "note")
    {
        const std::string encoded = dir.Path("out.zrn");
        Dialog(dir.Write("data.bin", data), encoded, compress, uuencode, passphrase, message);
        // Dialog has no argument for this box, so it is set separately. Together with a non-empty
        // passphrase it selects method 3.
        host.checks[item::Encrypt] = 1;
        host.EncodeSource();
        // An ASSERT cannot be used in a function that returns a value, so the path is returned
        // even after a failure and the caller goes on.
        EXPECT_EQ(Outcome(), "Operation successful.");
        return encoded;
    }
    // Decodes `encoded` into "back" as the dialog does.
    void Decode(PipelineHost& decoder, const std::string& encoded, const std::string& passphrase = "pw")
    {
        // Must come before DecodeSource, which works from the Source found here.
        Choose(decoder, encoded);
        decoder.texts[item::SourceName] = encoded;
        decoder.texts[item::DestinationName] = dir.Path("back");
        decoder.texts[item::Passphrase] = passphrase;
        decoder.DecodeSource();
    }
};

// One parameter set: the size counts plain bytes before compression, and the name becomes part of
// the test's name.
struct Shape {
    const char* name;
    std::size_t size;
    bool compress;
    bool uuencode;
};

class EncryptionRoundTrip : public EncryptionPipeline, public ::testing::WithParamInterface<Shape> {};

TEST_P(EncryptionRoundTrip, DecodesBackToTheOriginalBytes)
{
    const Shape& s = GetParam();
    // Half text and half random, adding up to the exact size for odd numbers too: 65537 gives
    // 32768 + 32769, and 1 gives 0 + 1.
    const std::string data = TextBytes(s.size / 2) + RandomBytes(s.size - s.size / 2, 2);
    const std::string encoded = Encrypt(data, s.compress, s.uuencode);
    // Encryption opens its progress once for every shape, the empty source included; 2015 below is
    // its counterpart when decoding.
    EXPECT_EQ(host.CallsStartingWith("OpenProgress 2014").size(), 1u);
    EXPECT_EQ(host.openProgress, 0);
    EXPECT_TRUE(TempFilesLeft().empty());

    PipelineHost decoder;
    Decode(decoder, encoded);
    ASSERT_TRUE(decoder.Source.hasHeader);
    EXPECT_EQ(decoder.Source.uuencoded, s.uuencode);
    const ZarnHeader& h = decoder.Source.header;
    EXPECT_EQ(h.ScramblingMethod, 3);
    // The header has no value 0 for "not compressed": uncompressed data is marked 2.
    EXPECT_EQ(h.CompressionMethod, s.compress ? 1 : 2);
    // The salt field and Reserved2 stay zero here. Method 3 keeps its own salt behind the header,
    // and the CRC that methods 1 and 2 put into Reserved2 is absent because each chunk is
    // authenticated.
    EXPECT_EQ(h.GetSalt(), 0);
    EXPECT_EQ(h.Reserved2, (std::array<std::uint8_t, 8> {}));
    // The name, the message and the date are sealed: the clear header and the
    // file's bytes hold none of them.
    EXPECT_EQ(h.MessageText(), "");
    EXPECT_EQ(h.SourceFileNameText(), "");
    EXPECT_EQ(h.GetEncodedAt(), 0u);
    const std::string bytes = ReadBytes(encoded);
    EXPECT_EQ(bytes.find("data.bin"), std::string::npos);
    EXPECT_EQ(bytes.find("note"), std::string::npos);
    // The sealed values come back only through decryption, in SealedFound.
    EXPECT_EQ(decoder.SealedFound.name, "data.bin");
    EXPECT_EQ(decoder.SealedFound.message, "note");
    EXPECT_NE(decoder.SealedFound.date, 0);
    // The length is that of the original data, also when compression made the encrypted content
    // shorter or longer.
    EXPECT_EQ(decoder.SealedFound.length, s.size);
    EXPECT_EQ(FileTypeLine(true, h, false), s.compress ? "compressed encrypted" : "uncompressed encrypted");
    EXPECT_EQ(decoder.texts[item::Outcome], "Operation successful.");
    EXPECT_TRUE(decoder.CallsStartingWith("MessageBox").empty());
    EXPECT_EQ(decoder.CallsStartingWith("OpenProgress 2015").size(), 1u);
    EXPECT_EQ(ReadBytes(dir.Path("back")), data);
    EXPECT_TRUE(TempFilesLeft().empty());
}

// Seven sizes with compression and uuencoding on and off make 28 shapes.
std::vector<Shape> Shapes()
{
    // The sizes sit around the piece of 65,536 bytes: 65537 needs a second piece for a single
    // byte, and five MiB is exactly 80 pieces. Compression changes how much reaches the
    // encryption, so these edges are met exactly only in the uncompressed shapes.
    const std::pair<const char*, std::size_t> sizes[] = {
        {"Empty", 0},         {"OneByte", 1},          {"PieceLessOne", 65535},  {"OnePiece", 65536},
        {"PiecePlusOne", 65537}, {"ThreePieces", 3 * 65536}, {"FiveMiB", 5 << 20},
    };
    std::vector<Shape> shapes;
    for (const auto& [name, size] : sizes)
        for (bool compress : {false, true})
            for (bool uuencode : {false, true})
                shapes.push_back({name, size, compress, uuencode});
    return shapes;
}

// Gives names such as "OnePieceCompressedUuencoded", unique because each size has its own name.
INSTANTIATE_TEST_SUITE_P(Sizes, EncryptionRoundTrip, ::testing::ValuesIn(Shapes()), [](const auto& info) {
    return std::string(info.param.name) + (info.param.compress ? "Compressed" : "") +
           (info.param.uuencode ? "Uuencoded" : "");
});

// Ticking the encryption box without a passphrase gives an ordinary compressed file: byte 7, the
// scrambling method, says not scrambled, and the CRC tag is in its usual place.
TEST_F(EncryptionPipeline, WithoutPassphraseTheBoxChangesNothing)
{
    Dialog(dir.Write("data.bin", "plain"), dir.Path("out.zrn"), true, false, "");
    host.checks[item::Encrypt] = 1;
    host.EncodeSource();
    ASSERT_EQ(Outcome(), "Operation successful.");
    const std::string bytes = ReadBytes(dir.Path("out.zrn"));
    EXPECT_EQ(bytes[7], NotScrambled);
    EXPECT_EQ(bytes.substr(8, 4), "CRC1");
    EXPECT_TRUE(host.CallsStartingWith("OpenProgress 2014").empty());
}

// The file ZARN writes, opened by libsodium's own calls following the layout.
TEST_F(EncryptionPipeline, FileDecryptsWithLibsodiumAlone)
{
    // sodium_init returns 1 when the library is already initialised, so only a negative value is a
    // failure.
    ASSERT_GE(sodium_init(), 0);
    // One full piece and a short one of 300 bytes, so the loop below meets both kinds.
    const std::string data = RandomBytes(65536 + 300, 6);
    const std::string bytes = ReadBytes(Encrypt(data, false, false, "open sesame"));
    // The parts are a 144-byte header, a 49-byte prefix, the metadata chunk of 512 + 17, and data
    // chunks of 65536 + 17 and 300 + 17. The 17 bytes are what secretstream adds to each message.
    // The total is 66,592.
    ASSERT_EQ(bytes.size(), 144u + 49 + 529 + 65553 + 317);
    const auto* u = reinterpret_cast<const unsigned char*>(bytes.data());
    // The length is given because the magic contains a zero byte. Behind it stand format 1,
    // compression 2 for uncompressed and scrambling method 3.
    EXPECT_EQ(bytes.substr(0, 8), std::string("ZARN\0\x01\x02\x03", 8));
    // The prefix starts here: layout number at 144, passes at 145, memory in KiB at 149, the
    // 16-byte salt at 153 and the 24-byte stream header at 169, ending at 193.
    EXPECT_EQ(u[144], 2);
    // Both numbers are little-endian. The top byte is widened to an unsigned type first, since
    // shifting a promoted int by 24 could reach the sign bit.
    const std::uint32_t ops = u[145] | u[146] << 8 | u[147] << 16 | std::uint32_t {u[148]} << 24;
    const std::uint32_t kib = u[149] | u[150] << 8 | u[151] << 16 | std::uint32_t {u[152]} << 24;
    EXPECT_EQ(ops, 1u);
    EXPECT_EQ(kib, 8u);
    unsigned char key[crypto_secretstream_xchacha20poly1305_KEYBYTES];
    // The passphrase goes in as its 11 bytes without a terminating zero, and libsodium wants the
    // memory in bytes, so 8 KiB becomes 8192.
    ASSERT_EQ(crypto_pwhash(key, sizeof key, "open sesame", 11, u + 153, ops, std::size_t {kib} * 1024,
                            crypto_pwhash_ALG_ARGON2ID13),
              0);
    crypto_secretstream_xchacha20poly1305_state state;
    ASSERT_EQ(crypto_secretstream_xchacha20poly1305_init_pull(&state, u + 169, key), 0);
    // The metadata chunk: the header and the prefix as additional data.
    std::vector<unsigned char> piece(65536);
    unsigned long long got = 0;
    unsigned char tag = 0;
    // The first 193 bytes, header and prefix, are authenticated with this chunk. A change to any
    // of them makes this call fail, although they are stored in the clear.
    ASSERT_EQ(crypto_secretstream_xchacha20poly1305_pull(&state, piece.data(), &got, &tag, u + 193, 529, u, 193), 0);
    EXPECT_EQ(got, 512u);
    // The PUSH tag marks the metadata off from the data chunks, which carry MESSAGE or FINAL.
    EXPECT_EQ(tag, crypto_secretstream_xchacha20poly1305_TAG_PUSH);
    // Texts are stored as a length byte and their characters: 8 and "data.bin", then at offset 10
    // the 4 of "note". The literal is split because "\x08" followed directly by "da" would be read
    // as one longer hex escape.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(piece.data()), 10), std::string("\x01\x08" "data.bin"));
    EXPECT_EQ(piece[10], 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(piece.data()) + 11, 4), "note");
    std::string plain;
    std::size_t at = 193 + 529;
    while (at < bytes.size()) {
        // The chunks carry no length of their own; each is 65,553 bytes except the last, which is
        // whatever remains. Here the loop runs from 722 to 66275 with a full chunk, then takes the
        // remaining 317.
        const std::size_t n = std::min<std::size_t>(65553, bytes.size() - at);
        ASSERT_EQ(crypto_secretstream_xchacha20poly1305_pull(&state, piece.data(), &got, &tag, u + at, n, nullptr, 0),
                  0);
        plain.append(reinterpret_cast<const char*>(piece.data()), got);
        at += n;
        // The offset has already moved on, so reaching the end of the file identifies the last
        // chunk. Only that one may be FINAL, which is how a file cut between two chunks is
        // noticed.
        EXPECT_EQ(tag, at == bytes.size() ? crypto_secretstream_xchacha20poly1305_TAG_FINAL
                                          : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
    }
    EXPECT_EQ(plain, data);
}

// Every spoilt file fails with one box, writes no destination and leaves no temporary.
TEST_F(EncryptionPipeline, SpoiltFilesFailWithTheirMessage)
{
    // Three full chunks and a short one, so a file can also be cut exactly at a chunk's end with
    // only the final chunk gone.
    const std::string data = RandomBytes(3 * 65536 + 1000, 3);
    const std::string intact = ReadBytes(Encrypt(data, false, false, "right"));
    // Offsets in the intact file: the metadata chunk at 193, the first data chunk at 722 and the
    // second at 66275.
    constexpr std::size_t Metadata = 144 + 49;
    constexpr std::size_t Chunks = Metadata + 529;
    const std::size_t second = Chunks + 65553;
    // Returns a copy with one byte changed and the length kept; the default mask flips the lowest
    // bit.
    auto flipped = [&](std::size_t at, unsigned char mask = 0x01) {
        std::string b = intact;
        b[at] = static_cast<char>(b[at] ^ mask);
        return b;
    };
    // Overwrites as many bytes as it is given, so the length stays the same here as well.
    auto with = [&](std::size_t at, const std::string& bytes) {
        std::string b = intact;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    // The expected box depends on how far decoding gets. Once the metadata chunk has opened, the
    // key is known to be right and later trouble means damage. A file too short to hold that chunk
    // is damaged whatever the key. Costs are judged by their value: 0 and 17 passes, 7 KiB and
    // 1,048,577 KiB (01 00 10 00) are refused as damage, not tried as a key.
    struct Case {
        const char* name;
        std::string bytes;
        std::string passphrase;
        std::string box;
    } cases[] = {
        {"WrongPassphrase", intact, "Right", WrongPassphraseBox},
        {"EmptyPassphrase", intact, "", WrongPassphraseBox},
        // The metadata chunk authenticates the header with the key: a change there
        // cannot be told from a wrong key.
        {"FlippedMetadata", flipped(Metadata + 500), "right", WrongPassphraseBox},
        {"MetadataRemoved", intact.substr(0, Metadata) + intact.substr(Chunks), "right", WrongPassphraseBox},
        {"MetadataTwice", intact.substr(0, Chunks) + intact.substr(Metadata), "right", DamagedBox},
        {"ReadAsLayoutOne", with(144, "\x01"), "right", WrongPassphraseBox},
        {"FlippedFirstChunk", flipped(Chunks + 500), "right", DamagedBox},
        {"FlippedName", flipped(16), "right", WrongPassphraseBox},
        {"FlippedMessage", flipped(63), "right", WrongPassphraseBox},
        {"FlippedDate", flipped(60), "right", WrongPassphraseBox},
        {"FlippedSecondChunk", flipped(second + 7), "right", DamagedBox},
        {"FlippedLastByte", flipped(intact.size() - 1), "right", DamagedBox},
        {"CutInLastChunk", intact.substr(0, intact.size() - 100), "right", DamagedBox},
        {"CutAtChunkEnd", intact.substr(0, Chunks + 3 * 65553), "right", DamagedBox},
        {"CutInPrefix", intact.substr(0, Metadata - 9), "right", DamagedBox},
        {"PrefixAlone", intact.substr(0, Metadata), "right", DamagedBox},
        {"CutInMetadata", intact.substr(0, Chunks - 1), "right", DamagedBox},
        {"MetadataAlone", intact.substr(0, Chunks), "right", DamagedBox},
        {"BytesAppended", intact + "tail", "right", DamagedBox},
        {"NoPasses", with(145, std::string(4, '\0')), "right", DamagedBox},
        {"TooManyPasses", with(145, std::string("\x11\0\0\0", 4)), "right", DamagedBox},
        {"TooLittleMemory", with(149, std::string("\x07\0\0\0", 4)), "right", DamagedBox},
        {"TooMuchMemory", with(149, std::string("\x01\0\x10\0", 4)), "right", DamagedBox},
        {"LayoutThree", with(144, "\x03"), "right", UnknownLayoutBox},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string encoded = dir.Write("spoilt.zrn", c.bytes);
        PipelineHost decoder;
        Decode(decoder, encoded, c.passphrase);
        // The changes leave the first 16 bytes alone and the shortest file still has 184 bytes,
        // more than the header's 144. Each case is therefore recognised as a ZARN file and has to
        // be refused by the decode itself.
        ASSERT_TRUE(decoder.Source.hasHeader);
        // The whole list is compared, so a second box after the right one fails the case too.
        EXPECT_EQ(decoder.CallsStartingWith("MessageBox"), Calls {c.box});
        EXPECT_TRUE(decoder.CallsStartingWith("Report").empty());
        EXPECT_EQ(decoder.texts[item::Outcome], "Operation failed.");
        EXPECT_FALSE(Exists(dir.Path("back")));
        EXPECT_TRUE(TempFilesLeft().empty());
        EXPECT_EQ(decoder.openProgress, 0);
    }
}

// Method 4 through the steps: each identity opens the file, with its
// passphrase when it has one; a stranger's, a wrong passphrase or no identity
// are refused with their box and nothing written.
TEST_F(EncryptionPipeline, ToRecipientsOpensForEachIdentityOnly)
{
    // The file is made for the first two pairs; the third has a valid identity but is not among
    // the recipients.
    KeyPair plain, guarded, stranger;
    ASSERT_TRUE(MakeKeyPair(plain) && MakeKeyPair(guarded) && MakeKeyPair(stranger));
    std::string error;
    // An empty passphrase leaves the identity file unprotected, so only "guarded.id" needs one to
    // open.
    ASSERT_EQ(WriteIdentity(dir.Path("plain.id"), plain, "", false, error), IdentityWrite::Written);
    ASSERT_EQ(WriteIdentity(dir.Path("guarded.id"), guarded, "pw", false, error), IdentityWrite::Written);
    ASSERT_EQ(WriteIdentity(dir.Path("stranger.id"), stranger, "", false, error), IdentityWrite::Written);
    // Empty data, exactly one piece and one byte more, with both options on and off: twelve files,
    // each decoded with five identities.
    for (std::size_t size : {std::size_t {0}, std::size_t {65536}, std::size_t {65537}}) {
        for (bool compress : {false, true}) {
            for (bool uuencode : {false, true}) {
                SCOPED_TRACE(std::to_string(size) + (compress ? " compressed" : "") + (uuencode ? " uuencoded" : ""));
                const std::string data = RandomBytes(size, 4);
                const std::string encoded = dir.Path("out.zrn");
                Dialog(dir.Write("data.bin", data), encoded, compress, uuencode, "", "note");
                // The passphrase is empty and the encryption box untouched, so the chosen
                // recipients alone select this method.
                host.ChosenRecipients = {plain.publicKey, guarded.publicKey};
                host.EncodeSource();
                ASSERT_EQ(Outcome(), "Operation successful.");
                const std::string bytes = ReadBytes(encoded);
                EXPECT_EQ(bytes.find("data.bin"), std::string::npos);
                EXPECT_EQ(bytes.find("note"), std::string::npos);
                // An empty box means the file must open. The refusals are told apart by cause: a
                // key that is no recipient's, an identity whose own passphrase is wrong, and an
                // identity file that was not created.
                struct Case {
                    const char* identity;
                    const char* passphrase;
                    std::string box;
                } cases[] = {
                    {"plain.id", "", ""},
                    {"guarded.id", "pw", ""},
                    {"stranger.id", "", NotForUsBox},
                    {"guarded.id", "Pw", WrongPassphraseBox},
                    {"none.id", "", NoIdentityBox},
                };
                // The "back" of the previous case is removed first. Otherwise it would stand in
                // the way of the next decode and spoil the check that a refused case writes
                // nothing.
                for (const Case& c : cases) {
                    SCOPED_TRACE(c.identity);
                    ::unlink(dir.Path("back").c_str());
                    PipelineHost decoder;
                    decoder.IdentityFile = dir.Path(c.identity);
                    // The passphrase here unlocks the identity file; the data was encoded without
                    // one.
                    Decode(decoder, encoded, c.passphrase);
                    EXPECT_EQ(decoder.Source.header.ScramblingMethod, ToRecipients);
                    if (c.box.empty()) {
                        EXPECT_EQ(decoder.texts[item::Outcome], "Operation successful.");
                        EXPECT_EQ(ReadBytes(dir.Path("back")), data);
                        EXPECT_EQ(decoder.SealedFound.name, "data.bin");
                    } else {
                        EXPECT_EQ(decoder.CallsStartingWith("MessageBox"), Calls {c.box});
                        EXPECT_FALSE(Exists(dir.Path("back")));
                    }
                    EXPECT_TRUE(TempFilesLeft().empty());
                }
            }
        }
    }
}

} // namespace
} // namespace zarn::test
