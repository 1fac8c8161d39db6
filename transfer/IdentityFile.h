#pragma once
// The identity file: a ZARN file whose data is the identity text of
// codec/Identity.h, encrypted with a passphrase (method 3, not compressed) or,
// by the user's explicit choice, unprotected (a header, methods 2 and 1, and
// the data's check). Always mode 0600. Its clear header message is its public
// key ("zarn1...", 61 bytes), so the key shows without the passphrase; an
// identity made before that has an empty message. An unencrypted OpenSSH
// ed25519 private key is read as an identity too (codec/SshKeys.h).

#include <string>
#include <span>
#include <string_view>
#include <vector>

#include "codec/Recipients.h"
#include "transfer/Failure.h"

namespace zarn {

// The default identity: $XDG_CONFIG_HOME/zarn/identity.zrn, or
// ~/.config/zarn/identity.zrn; "" when neither can be told.
std::string DefaultIdentityPath();

// The dialog's list of recipients: $XDG_DATA_HOME/zarn/recipients.txt, or
// ~/.local/share/zarn/recipients.txt; "" when neither can be told.
std::string DefaultRecipientsPath();

// The recipients the file at `path` lists; none when it does not exist.
// False with `error` for a file that cannot be read or holds a bad line.
[[nodiscard]] bool ReadRecipientsFile(const std::string& path, std::vector<Recipient>& recipients,
                                      std::string& error);

// Adds the line "KEY LABEL" to the file at `path`, made (mode 0600, its
// folders 0700) when missing; false with the system's reason.
[[nodiscard]] bool AddRecipient(const std::string& path, const Recipient& recipient, std::string& error);

// Makes every missing folder above `path`, mode 0700.
bool MakeFoldersFor(const std::string& path);

// An identity file is far smaller; anything larger is none.
inline constexpr std::size_t IdentityLimit = 64 * 1024;

// The bytes of the file at `path`: Read when it cannot be read, Damaged when
// it is larger than any identity.
[[nodiscard]] Failure ReadIdentityBytes(const std::string& path, SecretVector& bytes);

// True when the identity at `path` is protected by a passphrase; false also
// when it cannot be read (ReadIdentity then says why).
bool IdentityNeedsPassphrase(const std::string& path);
bool IdentityNeedsPassphrase(std::span<const std::uint8_t> bytes);

// The public key an identity's clear header message shows; false for an
// identity made without it, or for no identity.
[[nodiscard]] bool ShownPublicKey(std::span<const std::uint8_t> bytes, PublicKey& key);
[[nodiscard]] bool ShownPublicKey(const std::string& path, PublicKey& key);

// The public key of the identity at `path` where it can be told without the
// passphrase: from its clear header message, or from an unprotected identity
// (or SSH key) itself. False for a protected identity made without it, or no
// identity.
[[nodiscard]] bool IdentityPublicKey(const std::string& path, PublicKey& key);

// Read when the file cannot be read, Damaged when it is no identity (an SSH
// key that is not usable included), WrongPassphrase, NoMemory.
[[nodiscard]] Failure ReadIdentity(const std::string& path, std::string_view passphrase, KeyPair& pair);
[[nodiscard]] Failure OpenIdentity(std::span<const std::uint8_t> bytes, std::string_view passphrase,
                                         KeyPair& pair);

// The bytes of an identity file holding `pair`, protected when `passphrase`
// is not empty; false when it cannot be encrypted.
[[nodiscard]] bool IdentityBytes(const KeyPair& pair, std::string_view passphrase, SecretVector& bytes);

enum class IdentityWrite { Written, Exists, Failed };

// Writes `pair` to `path` (protected when `passphrase` is not empty) as a new
// file that replaces an old one only with `overwrite`; its clear header
// message holds the public key. On Failed `error`
// holds the system's reason.
[[nodiscard]] IdentityWrite WriteIdentity(const std::string& path, const KeyPair& pair, std::string_view passphrase,
                                          bool overwrite, std::string& error);

} // namespace zarn
