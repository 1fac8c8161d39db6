#pragma once
// Method 3 on memory: Argon2id turns the passphrase into a key, and
// XChaCha20-Poly1305 secretstream chunks carry the data. Every primitive is
// libsodium's; keys, passphrases and stream states live in sodium_malloc'd
// memory that is wiped when freed.
//
// The encrypted data (behind the header, after compression when chosen):
//
// | offset | size | content                                                       |
// |--------|------|---------------------------------------------------------------|
// | 0      | 1    | layout version, 1                                             |
// | 1      | 4    | Argon2id opslimit, little-endian; 1 to 64 accepted            |
// | 5      | 4    | Argon2id memlimit in KiB, little-endian; 8 to 1048576 accepted |
// | 9      | 16   | Argon2id salt, random                                         |
// | 25     | 24   | secretstream header                                           |
// | 49     | ...  | chunks                                                        |
//
// The plaintext is cut into pieces of 65536 bytes, only the last shorter (and
// empty for empty data); each piece is pushed as one chunk 17 bytes longer,
// the last with TAG_FINAL, every other with TAG_MESSAGE. The first chunk
// carries the 144 header bytes, exactly as stored, as additional data.
//
// Example: written with opslimit 3 and 256 MiB, the prefix starts
// 01 03 00 00 00 00 00 04 00; 100000 bytes of data follow it as one chunk of
// 65553 bytes (TAG_MESSAGE) and one of 34481 bytes (TAG_FINAL).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "codec/Constants.h"

namespace zarn {

inline constexpr std::uint8_t EncryptionLayout = 1;
inline constexpr std::size_t EncryptionPrefixSize = 49;
inline constexpr std::size_t KdfSaltSize = 16;
inline constexpr std::size_t StreamHeaderSize = 24;
inline constexpr std::size_t KeySize = 32;
inline constexpr std::size_t PieceSize = 65536;
inline constexpr std::size_t ChunkOverhead = 17;
inline constexpr std::size_t SealedChunkSize = PieceSize + ChunkOverhead;
// Passphrases of method 3 are 1 to this many bytes.
inline constexpr std::size_t EncryptionPassphraseLimit = 1024;

// The Argon2id cost: passes over memory, and memory in KiB.
struct KdfCost {
    std::uint32_t opslimit = 3;
    std::uint32_t memlimitKiB = 262144;
};
inline constexpr KdfCost StandardKdfCost {3, 262144};
inline constexpr KdfCost LeastKdfCost {1, 8};
inline constexpr KdfCost GreatestKdfCost {64, 1048576};

// The cost new files are written with: StandardKdfCost unless changed (tests
// lower it to stay fast). Files record the cost used, so any cost decodes.
KdfCost WriteKdfCost();
void SetWriteKdfCost(KdfCost cost);

// Initialises libsodium once; false when it cannot run.
[[nodiscard]] bool CryptoReady();

// Bytes in sodium_malloc'd memory (guard pages, locked where allowed), wiped
// and freed by the destructor; move-only. An allocation that failed is !Valid().
class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(std::size_t size);
    // A copy of `text` in secret memory.
    static SecretBytes From(std::string_view text);
    ~SecretBytes();
    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    bool Valid() const { return data_ != nullptr || size_ == 0; }
    std::uint8_t* Data() { return data_; }
    const std::uint8_t* Data() const { return data_; }
    std::size_t Size() const { return size_; }
    std::span<const std::uint8_t> View() const { return {data_, size_}; }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// Overwrites the bytes of `text` with zeros, then empties it.
void WipeText(std::string& text);

struct EncryptionPrefix {
    std::uint8_t layout = EncryptionLayout;
    KdfCost cost {};
    std::array<std::uint8_t, KdfSaltSize> salt {};
    std::array<std::uint8_t, StreamHeaderSize> streamHeader {};
};

using PrefixBytes = std::array<std::uint8_t, EncryptionPrefixSize>;

PrefixBytes WritePrefix(const EncryptionPrefix& prefix);

enum class PrefixCheck { Usable, UnknownLayout, OutOfRange };
// Reads the 49 bytes; a cost outside LeastKdfCost..GreatestKdfCost is OutOfRange.
[[nodiscard]] PrefixCheck ParsePrefix(std::span<const std::uint8_t, EncryptionPrefixSize> bytes,
                                      EncryptionPrefix& prefix);

// The 32-byte Argon2id v1.3 key of `passphrase`; false when libsodium refuses
// (the memory cannot be had). The one slow call of method 3.
[[nodiscard]] bool DeriveKey(std::span<const std::uint8_t> passphrase,
                             const std::array<std::uint8_t, KdfSaltSize>& salt, KdfCost cost, SecretBytes& key);

// Encrypts one stream: Start once, then Seal each piece in order.
class Sealer {
public:
    // Draws a salt, derives the key and starts the stream; false when the key
    // cannot be derived. `header` is the 144 header bytes as they are stored.
    [[nodiscard]] bool Start(std::span<const std::uint8_t> passphrase,
                             std::span<const std::uint8_t, HeaderSize> header, KdfCost cost = WriteKdfCost());
    // The 49 bytes that precede the chunks; valid after Start.
    const PrefixBytes& Prefix() const { return prefix_; }
    // Seals `piece` (PieceSize bytes, or fewer when `last`) into `out`, which
    // holds at least piece.size() + ChunkOverhead bytes; returns the chunk's
    // size, or 0 (nothing sealed) before Start or for a piece or output out of bounds.
    std::size_t Seal(std::span<const std::uint8_t> piece, bool last, std::span<std::uint8_t> out);

private:
    SecretBytes state_;
    PrefixBytes prefix_ {};
    std::array<std::uint8_t, HeaderSize> header_ {};
    bool first_ = true;
};

enum class OpenResult {
    Ok,
    WrongPassphrase,  // the first chunk fails its check
    Damaged,          // a later chunk fails, a misplaced or missing TAG_FINAL, a cost out of range
    UnknownLayout,    // a layout version this program does not know
    NoMemory,         // the key derivation could not have its memory
};

// Decrypts one stream: Start with the prefix, then Open each chunk in order.
class Opener {
public:
    // Checks the prefix, derives the key and starts the stream.
    [[nodiscard]] OpenResult Start(std::span<const std::uint8_t, EncryptionPrefixSize> prefix,
                                   std::span<const std::uint8_t> passphrase,
                                   std::span<const std::uint8_t, HeaderSize> header);
    // Opens the next chunk (ChunkOverhead to SealedChunkSize bytes) into `out`,
    // which holds at least chunk.size() - ChunkOverhead bytes. `last` says no
    // byte follows the chunk: TAG_FINAL is required there and refused elsewhere.
    // After a failure every further chunk is Damaged.
    [[nodiscard]] OpenResult Open(std::span<const std::uint8_t> chunk, bool last, std::span<std::uint8_t> out,
                                  std::size_t& outSize);

private:
    SecretBytes state_;
    std::array<std::uint8_t, HeaderSize> header_ {};
    bool first_ = true;
    bool ended_ = true;
};

} // namespace zarn
