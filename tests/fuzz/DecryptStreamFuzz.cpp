// Method-3 streams of random chunks with random tags under one fixed key,
// optionally spoilt, decrypted by the step. A stream that decrypts must be a
// well-formed one and give back exactly its pieces.
//
// Input: byte 0 chooses the spoiling (0 none, 1 flip, 2 cut, 3 append, 4 raw
// chunks) as its value modulo 5, and the layout by the next choice's lowest bit
// (1 as written before, 2 with a sealed metadata chunk first); then records of three bytes, a piece length (16 bits, little-endian,
// FFFF meaning a whole piece of 65536) and a tag (low two bits); for spoiling, the last five bytes
// give a position and a value. With raw chunks, the bytes after byte 0 follow
// the prefix unchanged.
#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "codec/EncryptionFramer.h"
#include "transfer/EncryptionSteps.h"
#include "fuzz/QuietHost.h"

namespace {

constexpr zarn::KdfCost Cost {1, 8};
const std::string Passphrase = "fuzz passphrase";
const std::uint8_t Tags[] = {crypto_secretstream_xchacha20poly1305_TAG_MESSAGE,
                             crypto_secretstream_xchacha20poly1305_TAG_PUSH,
                             crypto_secretstream_xchacha20poly1305_TAG_REKEY,
                             crypto_secretstream_xchacha20poly1305_TAG_FINAL};

struct Fixed {
    zarn::ZarnHeader header {};
    zarn::EncryptionPrefix prefix;
    zarn::SecretBytes key;
};

const Fixed& Setup()
{
    static const Fixed fixed = [] {
        Fixed f;
        f.header.ScramblingMethod = zarn::Encrypted;
        f.prefix.cost = Cost;
        for (std::size_t i = 0; i < f.prefix.salt.size(); ++i)
            f.prefix.salt[i] = static_cast<std::uint8_t>(i * 7);
        const std::span<const std::uint8_t> pass(reinterpret_cast<const std::uint8_t*>(Passphrase.data()),
                                                 Passphrase.size());
        if (!zarn::DeriveKey(pass, f.prefix.salt, Cost, f.key))
            std::abort();
        return f;
    }();
    return fixed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const Fixed& fixed = Setup();
    const std::uint8_t mode = data[0] % 5;
    const bool sealed = (data[0] / 5) & 1;
    std::vector<std::uint8_t> file;
    std::vector<std::uint8_t> plain;
    bool wellFormed = mode != 4;

    crypto_secretstream_xchacha20poly1305_state state;
    zarn::EncryptionPrefix prefix = fixed.prefix;
    // Layout 1: the chunks alone, the header authenticated by the first.
    prefix.layout = sealed ? zarn::EncryptionLayout : zarn::PlainMetadataLayout;
    crypto_secretstream_xchacha20poly1305_init_push(&state, prefix.streamHeader.data(), fixed.key.Data());
    const zarn::PrefixBytes prefixBytes = zarn::WritePrefix(prefix);
    file.assign(prefixBytes.begin(), prefixBytes.end());
    if (sealed) {
        // The metadata, the header and the prefix as its additional data.
        const auto* h = reinterpret_cast<const std::uint8_t*>(&fixed.header);
        std::vector<std::uint8_t> extra(h, h + zarn::HeaderSize);
        extra.insert(extra.end(), prefixBytes.begin(), prefixBytes.end());
        const zarn::MetadataBytes metadata = zarn::WriteMetadata({});
        std::vector<std::uint8_t> chunk(zarn::MetadataChunkSize);
        crypto_secretstream_xchacha20poly1305_push(&state, chunk.data(), nullptr, metadata.data(), metadata.size(),
                                                   extra.data(), extra.size(),
                                                   crypto_secretstream_xchacha20poly1305_TAG_PUSH);
        file.insert(file.end(), chunk.begin(), chunk.end());
    }

    if (mode == 4) {
        file.insert(file.end(), data + 1, data + size);
    } else {
        const std::size_t spoilBytes = mode == 0 ? 0 : 5;
        const std::size_t records = size > 1 + spoilBytes ? (size - 1 - spoilBytes) / 3 : 0;
        std::size_t chunks = 0;
        bool finalSeen = false;
        // Where a well-formed stream could end: after a final chunk that only
        // whole message pieces come before, and the plaintext up to it.
        std::optional<std::size_t> wholeUpTo;
        std::size_t wholePlain = 0;
        for (std::size_t r = 0; r < records && r < 8; ++r) {
            const std::uint8_t* rec = data + 1 + 3 * r;
            const std::size_t value = rec[0] | std::size_t {rec[1]} << 8;
            const std::size_t length = value == 0xFFFF ? zarn::PieceSize : value;
            const std::uint8_t tag = Tags[rec[2] & 3];
            std::vector<std::uint8_t> piece(length);
            for (std::size_t i = 0; i < length; ++i)
                piece[i] = static_cast<std::uint8_t>(i * 31 + r);
            std::vector<std::uint8_t> chunk(length + zarn::ChunkOverhead);
            unsigned long long written = 0;
            const bool first = chunks == 0 && !sealed;
            crypto_secretstream_xchacha20poly1305_push(&state, chunk.data(), &written, piece.data(), length,
                                                       first ? reinterpret_cast<const std::uint8_t*>(&fixed.header)
                                                             : nullptr,
                                                       first ? zarn::HeaderSize : 0, tag);
            file.insert(file.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(written));
            plain.insert(plain.end(), piece.begin(), piece.end());
            ++chunks;
            const bool isFinal = tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL;
            if (finalSeen || (!isFinal && tag != crypto_secretstream_xchacha20poly1305_TAG_MESSAGE))
                wellFormed = false;
            if (isFinal && wellFormed && !finalSeen) {
                wholeUpTo = file.size();
                wholePlain = plain.size();
            }
            if (isFinal)
                finalSeen = true;
            else if (length != zarn::PieceSize)
                wellFormed = false;
        }
        if (chunks == 0 || !finalSeen)
            wellFormed = false;
        if (mode != 0 && size >= 6) {
            const std::uint8_t* spoil = data + size - 5;
            const std::size_t at = (spoil[0] | std::size_t {spoil[1]} << 8 | std::size_t {spoil[2]} << 16) %
                                   (file.size() + 1);
            const std::uint8_t value = spoil[3];
            const bool spoilt = (mode == 1 && at < file.size() && value != 0) ||
                                (mode == 2 && at < file.size()) || mode == 3;
            if (mode == 1 && spoilt)
                file[at] ^= value;
            else if (mode == 2 && spoilt)
                file.resize(at);
            else if (mode == 3)
                file.insert(file.end(), spoil, spoil + 1 + spoil[4] % 4);
            if (mode == 2 && spoilt && at == wholeUpTo) {
                // Cut just behind a whole stream's final chunk: what is left is well formed.
                plain.resize(wholePlain);
                wellFormed = true;
            } else if (spoilt) {
                wellFormed = false;
            }
        }
    }

    static const std::string base = "/tmp/zarn-decrypt-fuzz-" + std::to_string(::getpid());
    static const std::string in = base + ".enc";
    static const std::string out = base + ".out";
    static const bool cleanUp = [] { return std::atexit([] { std::remove(in.c_str()); }) == 0; }();
    (void)cleanUp;
    FILE* f = std::fopen(in.c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);

    zarn::QuietHost host;
    const bool done = zarn::DecryptFile(host, in, out, zarn::FileKeys {Passphrase}, fixed.header);
    if (done) {
        // Only a well-formed stream may decrypt, and only to its own pieces.
        std::vector<std::uint8_t> back;
        if (FILE* r = std::fopen(out.c_str(), "rb")) {
            std::uint8_t buffer[65536];
            std::size_t n = 0;
            while ((n = std::fread(buffer, 1, sizeof buffer, r)) > 0)
                back.insert(back.end(), buffer, buffer + n);
            std::fclose(r);
        }
        if (mode != 4 && (!wellFormed || back != plain))
            std::abort();
    } else if (wellFormed) {
        std::abort();
    }
    std::remove(out.c_str());
    return 0;
}
