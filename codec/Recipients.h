#pragma once
// Method 4: the file key sealed to each recipient's X25519 public key with
// crypto_box_seal (80 bytes each). The prefix behind the header:
//
// | offset | size | content                                        |
// |--------|------|------------------------------------------------|
// | 0      | 1    | layout version, 1                              |
// | 1      | 2    | recipient count N, 1 to 1000, little-endian    |
// | 3      | 80·N | the sealed file key for each recipient         |
// | 3+80N  | 24   | secretstream header                            |
// | 27+80N | ...  | chunks (codec/EncryptionFramer.h), with sealed metadata |
//
// Example: to two recipients the prefix is 01 02 00, two sealed keys of 80
// bytes, then the 24-byte stream header: 187 bytes before the first chunk.
//
// A recipients file has one public key a line with an optional label after
// it, '#' comments and blank lines. A key is a ZARN key (zarn1...) or an SSH
// ed25519 key (codec/SshKeys.h), whose comment is its label; SSH keys of
// other types are skipped.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codec/Encryption.h"
#include "codec/EncryptionFramer.h"
#include "codec/KeyText.h"

namespace zarn {

inline constexpr std::uint8_t RecipientsLayout = 1;
inline constexpr std::size_t RecipientsCountSize = 3;  // version and count
inline constexpr std::size_t SealedKeySize = 80;
inline constexpr std::size_t RecipientLimit = 1000;

// A key pair of X25519: the secret key in secret memory.
struct KeyPair {
    PublicKey publicKey {};
    SecretBytes secretKey;
};

// A fresh pair; false when libsodium cannot run.
[[nodiscard]] bool MakeKeyPair(KeyPair& pair);
// The pair of a secret key (32 bytes).
[[nodiscard]] bool KeyPairOf(const SecretBytes& secretKey, KeyPair& pair);

// A random file key, and the prefix bytes before the stream header that seal
// it to every recipient; false for no recipient, too many, or no memory.
[[nodiscard]] bool SealFileKey(std::span<const PublicKey> recipients, SecretBytes& fileKey,
                               std::vector<std::uint8_t>& keyPart);

// The recipient count from the first 3 prefix bytes: UnknownLayout for
// another version, Damaged for a count out of bounds, else Ok.
[[nodiscard]] OpenResult ParseRecipientCount(std::span<const std::uint8_t, RecipientsCountSize> bytes,
                                             std::size_t& count);
// The whole prefix size for `count` recipients.
inline std::size_t RecipientsPrefixSize(std::size_t count)
{
    return RecipientsCountSize + SealedKeySize * count + StreamHeaderSize;
}

// Tries every identity on every sealed key of `prefix`: Ok with the file key,
// or NotForUs.
[[nodiscard]] OpenResult OpenFileKey(std::span<const std::uint8_t> prefix, std::span<const KeyPair> identities,
                                     SecretBytes& fileKey);

struct Recipient {
    PublicKey key {};
    std::string label;
};

enum class RecipientLine { Key, Skipped, Bad };

// One key with its label: "zarn1... [label]" or "ssh-ed25519 AAAA... [comment]".
// Skipped for an SSH key of another type; Bad with `problem` for no key.
[[nodiscard]] RecipientLine ParseRecipient(std::string_view line, Recipient& recipient, std::string& problem);

// Reads a recipients file; false with `error` naming the line and the reason.
// `skipped`, when given, counts the SSH keys of other types left out.
[[nodiscard]] bool ParseRecipients(std::string_view text, std::vector<Recipient>& recipients, std::string& error,
                                   std::size_t* skipped = nullptr);

} // namespace zarn
