/*
 * Holds keys and plaintext in libsodium's guarded memory, packs and unpacks the 49-byte prefix,
 * and turns a passphrase into a key. Allocation and key derivation go through CryptoReady, so
 * libsodium is initialised before either. On reading, ParsePrefix yields the salt and cost that
 * DeriveKey needs; on writing, WritePrefix records them. ParsePrefix and DeriveKey hold the cost
 * to the same range.
 */
#include "codec/Encryption.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#include <sodium.h>

namespace zarn {
namespace {

// The header spells these sizes as plain numbers; a libsodium that disagrees stops the build here.
// The prefix adds up as 1 + 4 + 4 + 16 + 24 = 49.
static_assert(KdfSaltSize == crypto_pwhash_SALTBYTES);
static_assert(StreamHeaderSize == crypto_secretstream_xchacha20poly1305_HEADERBYTES);
static_assert(KeySize == crypto_secretstream_xchacha20poly1305_KEYBYTES);
static_assert(ChunkOverhead == crypto_secretstream_xchacha20poly1305_ABYTES);
static_assert(1 + 4 + 4 + KdfSaltSize + StreamHeaderSize == EncryptionPrefixSize);
static_assert(LeastKdfCost.opslimit >= crypto_pwhash_argon2id_OPSLIMIT_MIN);
static_assert(LeastKdfCost.memlimitKiB * 1024ull >= crypto_pwhash_argon2id_MEMLIMIT_MIN);

std::atomic<std::uint32_t> writeOps {StandardKdfCost.opslimit};
std::atomic<std::uint32_t> writeMem {StandardKdfCost.memlimitKiB};

void PutLittle32(std::uint8_t* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t GetLittle32(const std::uint8_t* at)
{
    std::uint32_t value = 0;
    // The cast comes before the shift: a byte promotes to int, and 0x80 or more shifted by 24
    // would reach the sign bit.
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(at[i]) << (8 * i);
    return value;
}

// Both bounds are inclusive. The upper one limits the time and memory that a prefix read from a
// file can demand.
bool InRange(KdfCost cost)
{
    return cost.opslimit >= LeastKdfCost.opslimit && cost.opslimit <= GreatestKdfCost.opslimit &&
           cost.memlimitKiB >= LeastKdfCost.memlimitKiB && cost.memlimitKiB <= GreatestKdfCost.memlimitKiB;
}

} // namespace

KdfCost WriteKdfCost() { return {writeOps.load(), writeMem.load()}; }

void SetWriteKdfCost(KdfCost cost)
{
    writeOps.store(cost.opslimit);
    writeMem.store(cost.memlimitKiB);
}

bool CryptoReady()
{
    // The static runs sodium_init once, even with several threads; a failure is remembered, not
    // retried. 1 means already initialised, hence >= 0.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// On failure size_ keeps the requested size while data_ stays null, which makes Valid() false;
// size 0 allocates nothing and is valid.
SecretBytes::SecretBytes(std::size_t size) : size_(size)
{
    if (size > 0 && CryptoReady())
        data_ = static_cast<std::uint8_t*>(sodium_malloc(size));
    if (data_ != nullptr)
        sodium_memzero(data_, size);
}

SecretBytes SecretBytes::From(std::string_view text)
{
    SecretBytes bytes(text.size());
    if (bytes.data_ != nullptr)
        std::memcpy(bytes.data_, text.data(), text.size());
    return bytes;
}

SecretBytes::~SecretBytes()
{
    // sodium_free wipes the bytes before it frees them.
    if (data_ != nullptr)
        sodium_free(data_);
}

SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0))
{
}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept
{
    if (this != &other) {
        if (data_ != nullptr)
            sodium_free(data_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void* SecretAllocate(std::size_t size)
{
    return CryptoReady() ? sodium_malloc(size == 0 ? 1 : size) : nullptr;
}

void SecretFree(void* p)
{
    if (p != nullptr)
        sodium_free(p);
}

void WipeText(std::string& text)
{
    // Wiped before clear(), which sets the size to 0 and would leave nothing to wipe.
    if (!text.empty())
        sodium_memzero(text.data(), text.size());
    text.clear();
}

PrefixBytes WritePrefix(const EncryptionPrefix& prefix)
{
    PrefixBytes bytes {};
    bytes[0] = prefix.layout;
    PutLittle32(&bytes[1], prefix.cost.opslimit);
    PutLittle32(&bytes[5], prefix.cost.memlimitKiB);
    std::copy(prefix.salt.begin(), prefix.salt.end(), bytes.begin() + 9);
    std::copy(prefix.streamHeader.begin(), prefix.streamHeader.end(), bytes.begin() + 25);
    return bytes;
}

// After UnknownLayout only prefix.layout is set; after OutOfRange every field is filled.
PrefixCheck ParsePrefix(std::span<const std::uint8_t, EncryptionPrefixSize> bytes, EncryptionPrefix& prefix)
{
    prefix.layout = bytes[0];
    if (prefix.layout != EncryptionLayout && prefix.layout != PlainMetadataLayout)
        return PrefixCheck::UnknownLayout;
    prefix.cost = {GetLittle32(&bytes[1]), GetLittle32(&bytes[5])};
    std::copy(bytes.begin() + 9, bytes.begin() + 25, prefix.salt.begin());
    std::copy(bytes.begin() + 25, bytes.end(), prefix.streamHeader.begin());
    return InRange(prefix.cost) ? PrefixCheck::Usable : PrefixCheck::OutOfRange;
}

bool DeriveKey(std::span<const std::uint8_t> passphrase, const std::array<std::uint8_t, KdfSaltSize>& salt,
               KdfCost cost, SecretBytes& key)
{
    if (!InRange(cost) || !CryptoReady())
        return false;
    // Replaced before the derivation runs, so after a false `key` may be Valid() yet hold no
    // derived key: go by the return value.
    key = SecretBytes(KeySize);
    if (!key.Valid())
        return false;
    return crypto_pwhash(key.Data(), KeySize, reinterpret_cast<const char*>(passphrase.data()),
                         passphrase.size(), salt.data(), cost.opslimit,
                         static_cast<std::size_t>(cost.memlimitKiB) * 1024u, crypto_pwhash_ALG_ARGON2ID13) == 0;
}

} // namespace zarn
