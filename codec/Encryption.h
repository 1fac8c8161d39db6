#pragma once
// Method 3's keys on memory: Argon2id turns the passphrase into the key of the
// secretstream (see codec/EncryptionFramer.h for the chunks). Every primitive
// is libsodium's; keys, passphrases and plaintext live in sodium_malloc'd
// memory that is wiped when freed.
//
// The prefix of the encrypted data (behind the header, after compression when chosen):
//
// | offset | size | content                                                       |
// |--------|------|---------------------------------------------------------------|
// | 0      | 1    | layout version: 1, or 2 with sealed metadata (written)       |
// | 1      | 4    | Argon2id opslimit, little-endian; 1 to 16 accepted            |
// | 5      | 4    | Argon2id memlimit in KiB, little-endian; 8 to 1048576 accepted |
// | 9      | 16   | Argon2id salt, random                                         |
// | 25     | 24   | secretstream header                                           |
// | 49     | ...  | chunks                                                        |
//
// Example: written with opslimit 3 and 256 MiB, the prefix starts
// 02 03 00 00 00 00 00 04 00.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <new>
#include <string>
#include <vector>


namespace zarn {

inline constexpr std::uint8_t EncryptionLayout = 2;       // written
inline constexpr std::uint8_t PlainMetadataLayout = 1;    // read: the header's texts are the metadata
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
inline constexpr KdfCost GreatestKdfCost {16, 1048576};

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

// sodium_malloc'd memory, wiped by SecretFree; nullptr when none can be had.
void* SecretAllocate(std::size_t size);
void SecretFree(void* p);

// An allocator of sodium_malloc'd memory, for buffers that hold plaintext.
template <class T>
struct SecretAllocator {
    using value_type = T;
    SecretAllocator() = default;
    template <class U>
    SecretAllocator(const SecretAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n)
    {
        void* p = SecretAllocate(n * sizeof(T));
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { SecretFree(p); }
    template <class U>
    bool operator==(const SecretAllocator<U>&) const noexcept
    {
        return true;
    }
};

// A growable buffer of wiped memory.
using SecretVector = std::vector<unsigned char, SecretAllocator<unsigned char>>;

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
// Reads the 49 bytes of layout 1 or 2; a cost outside LeastKdfCost..GreatestKdfCost is OutOfRange.
[[nodiscard]] PrefixCheck ParsePrefix(std::span<const std::uint8_t, EncryptionPrefixSize> bytes,
                                      EncryptionPrefix& prefix);

// The 32-byte Argon2id v1.3 key of `passphrase`; false when libsodium refuses
// (the memory cannot be had). The one slow call of method 3; see
// DeriveKeyUnlessStopped (transfer/KeyDerivation.h) for a derivation a stop ends.
[[nodiscard]] bool DeriveKey(std::span<const std::uint8_t> passphrase,
                             const std::array<std::uint8_t, KdfSaltSize>& salt, KdfCost cost, SecretBytes& key);

} // namespace zarn
