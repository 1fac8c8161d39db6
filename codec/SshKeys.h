#pragma once
// SSH ed25519 keys as the X25519 keys of method 4, converted by libsodium
// (crypto_sign_ed25519_pk_to_curve25519, crypto_sign_ed25519_sk_to_curve25519),
// so a recipient's stanza is the usual 80-byte sealed box.
//
// A public key is a line "ssh-ed25519 AAAA... [comment]" as a .pub file or
// an authorized_keys file holds it (there maybe behind an options field such
// as `from="10.0.0.1",no-pty`). The base64 blob is the SSH string
// "ssh-ed25519" then the SSH string of the 32 key bytes (each string a
// 4-byte big-endian length and its bytes).
//
// A private key is the unencrypted OpenSSH format:
//     -----BEGIN OPENSSH PRIVATE KEY-----   (base64 of the bytes below)
//     "openssh-key-v1\0", string cipher ("none"), string kdf ("none"),
//     string kdf options, uint32 key count (1), string public key blob,
//     string private part: uint32 check, uint32 check (equal), string type,
//     string public key (32), string secret key (64: seed and public key),
//     string comment, padding 1, 2, 3...

#include <string>
#include <string_view>

#include "codec/KeyText.h"
#include "codec/Recipients.h"

namespace zarn {

inline constexpr std::string_view SshEd25519Type = "ssh-ed25519";
inline constexpr std::string_view SshPrivateKeyBegin = "-----BEGIN OPENSSH PRIVATE KEY-----";

enum class SshKeyCheck {
    Usable,
    NotSsh,     // no SSH key type in the line
    OtherType,  // an SSH key of another type (ssh-rsa, ecdsa-..., sk-...)
    Malformed,  // an ssh-ed25519 key that does not decode
    Encrypted,  // a private key protected by a passphrase
};

// The X25519 key of an SSH public key line; `comment` gets the text after
// the key.
[[nodiscard]] SshKeyCheck ParseSshPublicKey(std::string_view line, PublicKey& key, std::string& comment);

// True when `text` starts (after blanks) with an OpenSSH private key.
bool IsSshPrivateKey(std::string_view text);

// The X25519 pair of an unencrypted OpenSSH ed25519 private key.
[[nodiscard]] SshKeyCheck ParseSshPrivateKey(std::string_view text, KeyPair& pair);

// The reason a line or a file is no usable SSH key, for messages.
std::string_view SshKeyProblem(SshKeyCheck check);

} // namespace zarn
