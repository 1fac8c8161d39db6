/*
 * Turns plaintext into a chain of authenticated chunks and back, through libsodium's secretstream.
 * Each side runs Begin, then Update as often as needed, then End, and keeps the cipher state and
 * one plaintext piece in secret memory. Both hold back a full piece or chunk until more data
 * arrives, because only then is it known not to be the last. The decrypting side routes its first
 * chunk through OpenMetadata when metadata is sealed and the others through OpenData; a failure in
 * either ends the stream.
 */
#include "codec/EncryptionFramer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <sodium.h>

namespace zarn {
namespace {

using StreamState = crypto_secretstream_xchacha20poly1305_state;

constexpr std::uint8_t TagMessage = crypto_secretstream_xchacha20poly1305_TAG_MESSAGE;
constexpr std::uint8_t TagPush = crypto_secretstream_xchacha20poly1305_TAG_PUSH;
constexpr std::uint8_t TagFinal = crypto_secretstream_xchacha20poly1305_TAG_FINAL;

// sodium_malloc aligns a block only when its size is a multiple of the alignment needed;
// sizeof(StreamState) is, so the cast is sound.
StreamState* State(SecretBytes& bytes) { return reinterpret_cast<StreamState*>(bytes.Data()); }

} // namespace

bool EncryptFramer::Begin(const SecretBytes& key, std::span<const std::uint8_t> keyPart,
                          std::span<const std::uint8_t, HeaderSize> header, const SealedMetadata& metadata,
                          std::vector<std::uint8_t>& out)
{
    // Stays true until Begin has succeeded, so after a false return Update and End do nothing.
    ended_ = true;
    if (!CryptoReady() || key.Size() != KeySize)
        return false;
    state_ = SecretBytes(sizeof(StreamState));
    piece_ = SecretBytes(PieceSize);
    if (!state_.Valid() || !piece_.Valid())
        return false;
    std::array<std::uint8_t, StreamHeaderSize> streamHeader {};
    crypto_secretstream_xchacha20poly1305_init_push(State(state_), streamHeader.data(), key.Data());
    // The additional data is header, keyPart, stream header, in that order. DecryptFramer::Begin
    // rebuilds the same sequence as header and prefix; a different order would make the first
    // chunk fail.
    std::vector<std::uint8_t> extra(header.begin(), header.end());
    extra.insert(extra.end(), keyPart.begin(), keyPart.end());
    extra.insert(extra.end(), streamHeader.begin(), streamHeader.end());
    out.insert(out.end(), keyPart.begin(), keyPart.end());
    out.insert(out.end(), streamHeader.begin(), streamHeader.end());
    SecretBytes sealed(MetadataSize);
    if (!sealed.Valid())
        return false;
    const MetadataBytes bytes = WriteMetadata(metadata);
    std::memcpy(sealed.Data(), bytes.data(), MetadataSize);
    Push(sealed.View(), TagPush, extra, out);
    held_ = 0;
    ended_ = false;
    return true;
}

void EncryptFramer::Push(std::span<const std::uint8_t> piece, std::uint8_t tag, std::span<const std::uint8_t> extra,
                         std::vector<std::uint8_t>& out)
{
    const std::size_t at = out.size();
    // Room for the largest result, cut back below to what was written. `out` may reallocate here,
    // so its address is taken only afterwards.
    out.resize(at + piece.size() + ChunkOverhead);
    unsigned long long written = 0;
    crypto_secretstream_xchacha20poly1305_push(State(state_), out.data() + at, &written, piece.data(), piece.size(),
                                               extra.empty() ? nullptr : extra.data(), extra.size(), tag);
    out.resize(at + static_cast<std::size_t>(written));
}

void EncryptFramer::Update(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out)
{
    if (ended_)
        return;
    while (!data.empty()) {
        // A full piece is sealed once it is known that more data follows.
        if (held_ == PieceSize) {
            Push(piece_.View(), TagMessage, {}, out);
            held_ = 0;
        }
        // With nothing held, whole pieces skip the copy into piece_. The test is > and not >=:
        // exactly 65536 bytes may be the last piece and must be held. 100000 bytes in one call
        // seal 65536 here and hold 34464 for End.
        if (held_ == 0 && data.size() > PieceSize) {
            Push(data.first(PieceSize), TagMessage, {}, out);
            data = data.subspan(PieceSize);
            continue;
        }
        const std::size_t n = std::min(PieceSize - held_, data.size());
        std::memcpy(piece_.Data() + held_, data.data(), n);
        held_ += n;
        data = data.subspan(n);
    }
}

void EncryptFramer::End(std::vector<std::uint8_t>& out)
{
    if (ended_)
        return;
    // Runs even with held_ at 0: empty data still gets its final chunk, 17 bytes long, without
    // which the reader would report Damaged.
    Push({piece_.Data(), held_}, TagFinal, {}, out);
    sodium_memzero(piece_.Data(), PieceSize);
    held_ = 0;
    ended_ = true;
}

OpenResult DecryptFramer::Begin(const SecretBytes& key, std::span<const std::uint8_t> prefix,
                                std::span<const std::uint8_t, HeaderSize> header, ChunkLayout layout,
                                bool wrongKeyFirst)
{
    ended_ = true;
    hasMetadata_ = false;
    if (prefix.size() < StreamHeaderSize || key.Size() != KeySize)
        return OpenResult::Damaged;
    if (!CryptoReady())
        return OpenResult::NoMemory;
    state_ = SecretBytes(sizeof(StreamState));
    piece_ = SecretBytes(PieceSize);
    if (!state_.Valid() || !piece_.Valid())
        return OpenResult::NoMemory;
    // Refused only for a key or header of the wrong size, which cannot happen here.
    if (crypto_secretstream_xchacha20poly1305_init_pull(State(state_), prefix.data() + prefix.size() - StreamHeaderSize,
                                                        key.Data()) != 0)
        return OpenResult::Damaged;
    expectMetadata_ = layout == ChunkLayout::SealedMetadata;
    extra_.assign(header.begin(), header.end());
    // Sealed metadata binds the prefix too, so a changed salt or cost byte fails the first chunk;
    // the plain layout binds the header alone.
    if (expectMetadata_)
        extra_.insert(extra_.end(), prefix.begin(), prefix.end());
    held_.assign(SealedChunkSize, 0);
    heldSize_ = 0;
    wrongKeyFirst_ = wrongKeyFirst;
    first_ = true;
    ended_ = false;
    return OpenResult::Ok;
}

// Makes the failure lasting: with ended_ set, later calls to Update and End return Damaged until
// Begin runs again.
OpenResult DecryptFramer::Fail(OpenResult result)
{
    ended_ = true;
    heldSize_ = 0;
    return result;
}

OpenResult DecryptFramer::OpenMetadata()
{
    SecretBytes plain(MetadataSize);
    if (!plain.Valid())
        return Fail(OpenResult::NoMemory);
    unsigned long long written = 0;
    std::uint8_t tag = 0;
    // Cleared before the check, so only the stream's first chunk can report WrongPassphrase; once
    // one chunk has opened, the key was right and a later failure is Damaged.
    const bool first = std::exchange(first_, false);
    if (crypto_secretstream_xchacha20poly1305_pull(State(state_), plain.Data(), &written, &tag, held_.data(),
                                                   MetadataChunkSize, extra_.data(), extra_.size()) != 0)
        return Fail(first && wrongKeyFirst_ ? OpenResult::WrongPassphrase : OpenResult::Damaged);
    heldSize_ = 0;
    expectMetadata_ = false;
    if (tag != TagPush || written != MetadataSize ||
        !ParseMetadata(std::span<const std::uint8_t, MetadataSize>(plain.Data(), MetadataSize), metadata_))
        return Fail(OpenResult::Damaged);
    hasMetadata_ = true;
    return OpenResult::Ok;
}

OpenResult DecryptFramer::OpenData(bool last, std::span<const std::uint8_t>& piece)
{
    const std::size_t size = heldSize_;
    heldSize_ = 0;
    // Even an empty piece takes 17 bytes. This also catches data that stops right after the
    // metadata chunk, where End finds nothing held.
    if (size < ChunkOverhead)
        return Fail(OpenResult::Damaged);
    const bool first = std::exchange(first_, false);
    // Layout 1 authenticates the header with its first data chunk.
    const bool withHeader = first && !hasMetadata_;
    unsigned long long written = 0;
    std::uint8_t tag = 0;
    if (crypto_secretstream_xchacha20poly1305_pull(State(state_), piece_.Data(), &written, &tag, held_.data(), size,
                                                   withHeader ? extra_.data() : nullptr,
                                                   withHeader ? extra_.size() : 0) != 0)
        return Fail(first && wrongKeyFirst_ ? OpenResult::WrongPassphrase : OpenResult::Damaged);
    // Every piece but the last is whole; the last alone carries TAG_FINAL.
    const bool final = tag == TagFinal;
    // Catches a stream cut at a chunk boundary, whose last chunk carries TAG_MESSAGE, and bytes
    // following a TAG_FINAL chunk. The chunk has already decrypted by now, so its plaintext is
    // wiped before failing.
    if (final != last || (!final && tag != TagMessage) || (!last && written != PieceSize)) {
        sodium_memzero(piece_.Data(), static_cast<std::size_t>(written));
        return Fail(OpenResult::Damaged);
    }
    if (last)
        ended_ = true;
    piece = {piece_.Data(), static_cast<std::size_t>(written)};
    return OpenResult::Ok;
}

OpenResult DecryptFramer::Update(std::span<const std::uint8_t> in, std::size_t& used,
                                 std::span<const std::uint8_t>& piece)
{
    used = 0;
    piece = {};
    // Bytes after the final chunk, or after a failure.
    if (ended_)
        return Fail(OpenResult::Damaged);
    while (used < in.size()) {
        const std::size_t want = expectMetadata_ ? MetadataChunkSize : SealedChunkSize;
        // A full chunk waits here until `in` offers another byte, which proves it is not the last.
        // That byte is not consumed: `used` stops before it, and the caller passes the rest again
        // after taking `piece`. This must precede the copy, which would otherwise have no room
        // left.
        if (!expectMetadata_ && heldSize_ == SealedChunkSize)
            return OpenData(false, piece);
        const std::size_t n = std::min(want - heldSize_, in.size() - used);
        std::memcpy(held_.data() + heldSize_, in.data() + used, n);
        heldSize_ += n;
        used += n;
        if (expectMetadata_ && heldSize_ == MetadataChunkSize)
            if (OpenResult result = OpenMetadata(); result != OpenResult::Ok)
                return result;
    }
    return OpenResult::Ok;
}

OpenResult DecryptFramer::End(std::span<const std::uint8_t>& piece)
{
    piece = {};
    if (ended_)
        return Fail(OpenResult::Damaged);
    // The input ended before the metadata chunk was complete.
    if (expectMetadata_)
        return Fail(OpenResult::Damaged);
    return OpenData(true, piece);
}

} // namespace zarn
