/*
 * Seals one random file key to many X25519 public keys, opens it again with any matching key pair,
 * and reads the text lists that name recipients. SealFileKey writes a layout byte, a count and one
 * sealed copy per recipient; OpenFileKey checks that same frame before it tries any key. The list
 * reader goes line by line through ParseRecipient, which turns both ZARN and SSH keys into the
 * same kind of public key, so sealing need not know where a key came from.
 */
#include "codec/Recipients.h"

#include <cstring>

#include <sodium.h>

#include "codec/SshKeys.h"

namespace zarn {

// A sealed box adds 48 bytes, a one-time public key and a tag, to the 32-byte file key.
static_assert(SealedKeySize == crypto_box_SEALBYTES + KeySize);
static_assert(KeyBytes == crypto_box_PUBLICKEYBYTES && KeyBytes == crypto_box_SECRETKEYBYTES);

bool MakeKeyPair(KeyPair& pair)
{
    pair.secretKey = SecretBytes(KeyBytes);
    if (!pair.secretKey.Valid())
        return false;
    return crypto_box_keypair(pair.publicKey.data(), pair.secretKey.Data()) == 0;
}

// Copies the secret key into `pair` and computes the public key from it. `secretKey` must not be
// `pair.secretKey` itself, which is replaced before the copy is made.
bool KeyPairOf(const SecretBytes& secretKey, KeyPair& pair)
{
    if (secretKey.Size() != KeyBytes || !CryptoReady())
        return false;
    pair.secretKey = SecretBytes(KeyBytes);
    if (!pair.secretKey.Valid())
        return false;
    std::memcpy(pair.secretKey.Data(), secretKey.Data(), KeyBytes);
    return crypto_scalarmult_base(pair.publicKey.data(), pair.secretKey.Data()) == 0;
}

// Use `fileKey` and `keyPart` only after true: a failure at a later recipient leaves a generated
// key and a partly filled prefix behind.
bool SealFileKey(std::span<const PublicKey> recipients, SecretBytes& fileKey, std::vector<std::uint8_t>& keyPart)
{
    if (recipients.empty() || recipients.size() > RecipientLimit || !CryptoReady())
        return false;
    fileKey = SecretBytes(KeySize);
    if (!fileKey.Valid())
        return false;
    crypto_secretstream_xchacha20poly1305_keygen(fileKey.Data());
    keyPart.assign(RecipientsCountSize + SealedKeySize * recipients.size(), 0);
    keyPart[0] = RecipientsLayout;
    // The count is stored low byte first: 300 recipients give 2C 01.
    keyPart[1] = static_cast<std::uint8_t>(recipients.size());
    keyPart[2] = static_cast<std::uint8_t>(recipients.size() >> 8);
    std::uint8_t* at = keyPart.data() + RecipientsCountSize;
    for (const PublicKey& recipient : recipients) {
        if (crypto_box_seal(at, fileKey.Data(), KeySize, recipient.data()) != 0)
            return false;
        at += SealedKeySize;
    }
    return true;
}

OpenResult ParseRecipientCount(std::span<const std::uint8_t, RecipientsCountSize> bytes, std::size_t& count)
{
    if (bytes[0] != RecipientsLayout)
        return OpenResult::UnknownLayout;
    count = bytes[1] | static_cast<std::size_t>(bytes[2]) << 8;
    return count >= 1 && count <= RecipientLimit ? OpenResult::Ok : OpenResult::Damaged;
}

OpenResult OpenFileKey(std::span<const std::uint8_t> prefix, std::span<const KeyPair> identities, SecretBytes& fileKey)
{
    std::size_t count = 0;
    if (prefix.size() < RecipientsCountSize)
        return OpenResult::Damaged;
    if (OpenResult r = ParseRecipientCount(prefix.first<RecipientsCountSize>(), count); r != OpenResult::Ok)
        return r;
    // The size must fit the count exactly, 107 bytes for one recipient. This keeps each sealed key
    // addressed below inside `prefix`.
    if (prefix.size() != RecipientsPrefixSize(count))
        return OpenResult::Damaged;
    fileKey = SecretBytes(KeySize);
    if (!fileKey.Valid() || !CryptoReady())
        return OpenResult::NoMemory;
    for (const KeyPair& identity : identities) {
        // Opening reads 32 secret bytes, so an identity without a full secret key is passed over.
        if (identity.secretKey.Size() != KeyBytes)
            continue;
        // Nothing in the file tells which sealed key is whose, so each is tried in turn; one for
        // another recipient fails its authentication and the search goes on.
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* sealed = prefix.data() + RecipientsCountSize + SealedKeySize * i;
            if (crypto_box_seal_open(fileKey.Data(), sealed, SealedKeySize, identity.publicKey.data(),
                                     identity.secretKey.Data()) == 0)
                return OpenResult::Ok;
        }
    }
    // Nothing opened, so the caller gets an empty key and not an unused buffer.
    fileKey = SecretBytes();
    return OpenResult::NotForUs;
}

RecipientLine ParseRecipient(std::string_view line, Recipient& recipient, std::string& problem)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!line.empty() && blank(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && blank(line.back()))
        line.remove_suffix(1);
    std::size_t keyEnd = 0;
    while (keyEnd < line.size() && !blank(line[keyEnd]))
        ++keyEnd;
    // The ZARN form is tried first, on the first word alone; the rest of the line is then the
    // label.
    const KeyTextCheck check = ParsePublicKey(line.substr(0, keyEnd), recipient.key);
    if (check == KeyTextCheck::Usable) {
        std::string_view label = line.substr(keyEnd);
        while (!label.empty() && blank(label.front()))
            label.remove_prefix(1);
        recipient.label = std::string(label);
        return RecipientLine::Key;
    }
    // An SSH key spans several words, so the whole line is passed on. If it is no SSH key either,
    // the message is the ZARN one, so a mistyped zarn1 key is reported as having a wrong check.
    switch (const SshKeyCheck ssh = ParseSshPublicKey(line, recipient.key, recipient.label)) {
    case SshKeyCheck::Usable: return RecipientLine::Key;
    case SshKeyCheck::OtherType: return RecipientLine::Skipped;
    case SshKeyCheck::NotSsh: problem = KeyTextProblem(check); return RecipientLine::Bad;
    default: problem = SshKeyProblem(ssh); return RecipientLine::Bad;
    }
}

// Appends to `recipients` without clearing it or removing duplicates. Keys of the lines before a
// bad one stay in the list when the result is false, and a text with only comments gives true with
// nothing added.
bool ParseRecipients(std::string_view text, std::vector<Recipient>& recipients, std::string& error,
                     std::size_t* skipped)
{
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a line end is still read; the emptied text then ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Comments and blank lines count too, so the number in an error matches what an editor
        // shows.
        ++lineNumber;
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string_view::npos || line[first] == '#')
            continue;
        Recipient recipient;
        std::string problem;
        switch (ParseRecipient(line, recipient, problem)) {
        case RecipientLine::Key: recipients.push_back(std::move(recipient)); break;
        case RecipientLine::Skipped:
            if (skipped)
                ++*skipped;
            break;
        case RecipientLine::Bad: error = "line " + std::to_string(lineNumber) + ": " + problem; return false;
        }
    }
    return true;
}

} // namespace zarn
