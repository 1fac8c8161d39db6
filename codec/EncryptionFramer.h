#pragma once
// The chunks of encrypted data (methods 3 and 4) on memory, in and out in
// spans of any size, the state carried between calls.
//
// Behind the prefix (codec/Encryption.h for method 3, codec/Recipients.h for
// method 4), whose last 24 bytes are the secretstream header:
// - with sealed metadata (method 3 layout 2, method 4) the first chunk is the
//   512 bytes of codec/SealedMetadata.h pushed with TAG_PUSH (529 bytes), its
//   additional data the 144 header bytes and every prefix byte, as stored;
// - the plaintext follows in pieces of 65536 bytes, only the last shorter (and
//   empty for empty data), each one chunk 17 bytes longer, the last with
//   TAG_FINAL and every other with TAG_MESSAGE;
// - in layout 1 (read only) there is no metadata chunk and the first data
//   chunk carries the 144 header bytes as additional data.
//
// Example: 100000 bytes to method 3 are the 49-byte prefix, a chunk of 529
// bytes (TAG_PUSH), one of 65553 bytes (TAG_MESSAGE) and one of 34481 bytes
// (TAG_FINAL).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "codec/Constants.h"
#include "codec/Encryption.h"
#include "codec/SealedMetadata.h"

namespace zarn {

inline constexpr std::size_t MetadataChunkSize = MetadataSize + ChunkOverhead;

class EncryptFramer {
public:
    // Starts the stream with the 32-byte `key`. `keyPart` is the prefix before
    // the stream header: its bytes, the stream header and the metadata chunk
    // are appended to `out`. False when secret memory cannot be had.
    [[nodiscard]] bool Begin(const SecretBytes& key, std::span<const std::uint8_t> keyPart,
                             std::span<const std::uint8_t, HeaderSize> header, const SealedMetadata& metadata,
                             std::vector<std::uint8_t>& out);
    // Takes plaintext; the chunk of every piece known not to be the last is
    // appended to `out`.
    void Update(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out);
    // Seals the last piece (TAG_FINAL) into `out`; nothing more is taken after it.
    void End(std::vector<std::uint8_t>& out);

private:
    void Push(std::span<const std::uint8_t> piece, std::uint8_t tag, std::span<const std::uint8_t> extra,
              std::vector<std::uint8_t>& out);

    SecretBytes state_;
    SecretBytes piece_;
    std::size_t held_ = 0;
    bool ended_ = true;
};

enum class OpenResult {
    Ok,
    WrongPassphrase,  // the first chunk of method 3 fails its check
    Damaged,          // a chunk fails, a misplaced or missing tag, a cost out of range, bad metadata
    UnknownLayout,    // a layout version this program does not know
    NoMemory,         // the key derivation or a buffer could not have its memory
    NotForUs,         // method 4: no identity opens a sealed file key
};

enum class ChunkLayout { PlainMetadata, SealedMetadata };

class DecryptFramer {
public:
    // `prefix` is every byte before the chunks, ending with the stream header;
    // `header` the 144 bytes as stored. With `wrongKeyFirst` a first chunk
    // that fails is WrongPassphrase (method 3), else Damaged.
    [[nodiscard]] OpenResult Begin(const SecretBytes& key, std::span<const std::uint8_t> prefix,
                                   std::span<const std::uint8_t, HeaderSize> header, ChunkLayout layout,
                                   bool wrongKeyFirst);
    // Takes bytes of `in` until one piece is opened or all are taken: `used`
    // counts them, `piece` is the plaintext opened (or empty), valid until the
    // next call. A full chunk opens once a byte after it arrives.
    [[nodiscard]] OpenResult Update(std::span<const std::uint8_t> in, std::size_t& used,
                                    std::span<const std::uint8_t>& piece);
    // No byte follows: the chunk held is the last and carries TAG_FINAL.
    [[nodiscard]] OpenResult End(std::span<const std::uint8_t>& piece);
    // The sealed metadata, once its chunk is open.
    bool HasMetadata() const { return hasMetadata_; }
    const SealedMetadata& Metadata() const { return metadata_; }

private:
    OpenResult OpenMetadata();
    OpenResult OpenData(bool last, std::span<const std::uint8_t>& piece);
    OpenResult Fail(OpenResult result);

    SecretBytes state_;
    SecretBytes piece_;
    std::vector<std::uint8_t> held_;
    std::size_t heldSize_ = 0;
    std::vector<std::uint8_t> extra_;  // the additional data of the first chunk
    SealedMetadata metadata_;
    bool expectMetadata_ = false;
    bool hasMetadata_ = false;
    bool wrongKeyFirst_ = false;
    bool first_ = true;
    bool ended_ = true;
};

} // namespace zarn
