/*
 * Reads ed25519 keys in OpenSSH's public and private text forms and converts them to the X25519
 * keys used for sealing. Text is split into words or cut out between the markers, decoded from
 * base64, and taken apart by WireReader, whose results are views into the decoded bytes. Other key
 * types and encrypted keys get results of their own, so the user can be told why a genuine key
 * cannot be used.
 */
#include "codec/SshKeys.h"

#include <cstring>

#include <sodium.h>

namespace zarn {
namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Key types of OpenSSH, certificates included.
bool IsSshType(std::string_view word)
{
    // Prefixes are enough here: a type this code cannot use must still be recognized, to be
    // reported as OtherType and not as NotSsh.
    return word.starts_with("ssh-") || word.starts_with("ecdsa-sha2-") || word.starts_with("sk-");
}

// The next word of `text`, blanks before it skipped; a double-quoted part
// (authorized_keys options) keeps its blanks.
std::string_view NextWord(std::string_view& text)
{
    while (!text.empty() && Blank(text.front()))
        text.remove_prefix(1);
    std::size_t end = 0;
    bool quoted = false;
    // In `command="echo hi" ssh-ed25519 ...` the first word is `command="echo hi"`, as the blank
    // inside the quotes does not end it. An unclosed quote runs to the end of the text, and a text
    // of blanks gives an empty word.
    while (end < text.size() && (quoted || !Blank(text[end]))) {
        // Steps over the backslash, and the step below over the character after it, so an escaped
        // quote does not close the quoted part.
        if (text[end] == '\\' && quoted && end + 1 < text.size())
            ++end;
        else if (text[end] == '"')
            quoted = !quoted;
        ++end;
    }
    std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    return word;
}

// Reads SSH wire values from a byte span; any read past the end fails and
// keeps failing.
class WireReader {
public:
    explicit WireReader(std::span<const std::uint8_t> bytes) : rest_(bytes) {}
    bool Number(std::uint32_t& value)
    {
        // Once `ok_` is false no later read succeeds, so a caller can chain reads with || and test
        // the outcome once.
        if (!ok_ || rest_.size() < 4)
            return ok_ = false;
        // Wire numbers have the high byte first: 00 00 00 0B is 11, the length of "ssh-ed25519".
        value = static_cast<std::uint32_t>(rest_[0]) << 24 | static_cast<std::uint32_t>(rest_[1]) << 16 |
                static_cast<std::uint32_t>(rest_[2]) << 8 | rest_[3];
        rest_ = rest_.subspan(4);
        return true;
    }
    bool String(std::span<const std::uint8_t>& value)
    {
        std::uint32_t size = 0;
        // The stated size is compared with what is left before the span is cut, so a false length
        // fails instead of reaching past the data.
        if (!Number(size) || rest_.size() < size)
            return ok_ = false;
        // No bytes are copied; the view is good only as long as the buffer the reader was made
        // from.
        value = rest_.first(size);
        rest_ = rest_.subspan(size);
        return true;
    }
    bool Text(std::string_view& value)
    {
        std::span<const std::uint8_t> bytes;
        if (!String(bytes))
            return false;
        value = std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return true;
    }
    bool Magic(std::string_view magic)
    {
        if (!ok_ || rest_.size() < magic.size() || std::memcmp(rest_.data(), magic.data(), magic.size()) != 0)
            return ok_ = false;
        rest_ = rest_.subspan(magic.size());
        return true;
    }
    std::span<const std::uint8_t> Rest() const { return rest_; }

private:
    std::span<const std::uint8_t> rest_;
    bool ok_ = true;
};

// `text` base64-decoded (standard alphabet, padding and line ends allowed)
// into `bytes`; false when it is no base64.
bool FromBase64(std::string_view text, SecretVector& bytes)
{
    // Three bytes for each four characters, and three more for an incomplete last group. The 68
    // characters of an ed25519 public key reserve 54 bytes, of which 51 are used.
    bytes.assign(text.size() / 4 * 3 + 3, 0);
    std::size_t size = 0;
    // With no end pointer given, libsodium fails on characters left over after the base64, so
    // trailing text is refused and not ignored.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), " \t\r\n", &size, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return false;
    bytes.resize(size);
    return true;
}

// The ed25519 key of a public key blob, or false.
bool Ed25519OfBlob(std::span<const std::uint8_t> blob, std::span<const std::uint8_t>& key)
{
    WireReader reader(blob);
    std::string_view type;
    // The type is repeated inside the blob and must agree as well. The key has to be 32 bytes with
    // nothing behind it.
    return reader.Text(type) && type == SshEd25519Type && reader.String(key) &&
           key.size() == crypto_sign_PUBLICKEYBYTES && reader.Rest().empty();
}

} // namespace

SshKeyCheck ParseSshPublicKey(std::string_view line, PublicKey& key, std::string& comment)
{
    std::string_view rest = line;
    std::string_view type = NextWord(rest);
    // The type may be the first or the second word, no later: one word of options is allowed for,
    // and quoted blanks do not split it.
    if (!IsSshType(type)) {
        // An authorized_keys line may start with its options.
        type = NextWord(rest);
        if (!IsSshType(type))
            return SshKeyCheck::NotSsh;
    }
    if (type != SshEd25519Type)
        return SshKeyCheck::OtherType;
    const std::string_view encoded = NextWord(rest);
    // `ed25519` will point into `blob`, which therefore has to outlive the conversion below.
    SecretVector blob;
    std::span<const std::uint8_t> ed25519;
    // The order matters, since each step reads what the one before produced. The conversion itself
    // can fail too, for 32 bytes that are no acceptable curve point.
    if (!CryptoReady() || !FromBase64(encoded, blob) || !Ed25519OfBlob(blob, ed25519) ||
        crypto_sign_ed25519_pk_to_curve25519(key.data(), ed25519.data()) != 0)
        return SshKeyCheck::Malformed;
    while (!rest.empty() && Blank(rest.front()))
        rest.remove_prefix(1);
    while (!rest.empty() && Blank(rest.back()))
        rest.remove_suffix(1);
    comment = std::string(rest);
    return SshKeyCheck::Usable;
}

bool IsSshPrivateKey(std::string_view text)
{
    while (!text.empty() && Blank(text.front()))
        text.remove_prefix(1);
    return text.starts_with(SshPrivateKeyBegin);
}

SshKeyCheck ParseSshPrivateKey(std::string_view text, KeyPair& pair)
{
    constexpr std::string_view End = "-----END OPENSSH PRIVATE KEY-----";
    // The marker may stand anywhere in the text, so lines before it do no harm here, whereas
    // IsSshPrivateKey accepts only blanks in front.
    const std::size_t begin = text.find(SshPrivateKeyBegin);
    if (begin == std::string_view::npos)
        return SshKeyCheck::NotSsh;
    const std::size_t from = begin + SshPrivateKeyBegin.size();
    const std::size_t end = text.find(End, from);
    SecretVector bytes;
    if (end == std::string_view::npos || !CryptoReady() || !FromBase64(text.substr(from, end - from), bytes))
        return SshKeyCheck::Malformed;
    WireReader reader(bytes);
    std::string_view cipher, kdf, kdfOptions;
    std::uint32_t count = 0;
    std::span<const std::uint8_t> publicBlob, secretPart;
    // The length is given because the magic ends in a zero byte, which belongs to the format and
    // which a view made from the bare literal would drop.
    if (!reader.Magic(std::string_view("openssh-key-v1\0", 15)) || !reader.Text(cipher) || !reader.Text(kdf) ||
        !reader.Text(kdfOptions) || !reader.Number(count))
        return SshKeyCheck::Malformed;
    // Tested before the key parts are read, so a passphrase-protected key gets its own message and
    // not that of a damaged one.
    if (cipher != "none" || kdf != "none")
        return SshKeyCheck::Encrypted;
    if (count != 1 || !reader.String(publicBlob) || !reader.String(secretPart))
        return SshKeyCheck::Malformed;
    std::span<const std::uint8_t> ed25519Public;
    // The public blob is not encrypted and names the key type. A blob that names another SSH type
    // is reported as such; a bad ed25519 blob is malformed.
    if (!Ed25519OfBlob(publicBlob, ed25519Public)) {
        WireReader type(publicBlob);
        std::string_view name;
        return type.Text(name) && IsSshType(name) ? SshKeyCheck::OtherType : SshKeyCheck::Malformed;
    }
    WireReader secret(secretPart);
    std::uint32_t check1 = 0, check2 = 0;
    std::string_view type;
    std::span<const std::uint8_t> publicKey, secretKey;
    // OpenSSH writes the same random number twice in front of the secret part, so unequal numbers
    // mean damaged data. The 64-byte secret key is a 32-byte seed followed by the public key, so
    // three copies of the public key must agree. The size test comes before the comparison at
    // offset 32, which relies on it. The comment and padding that follow are not read.
    if (!secret.Number(check1) || !secret.Number(check2) || check1 != check2 || !secret.Text(type) ||
        type != SshEd25519Type || !secret.String(publicKey) || !secret.String(secretKey) ||
        publicKey.size() != crypto_sign_PUBLICKEYBYTES || secretKey.size() != crypto_sign_SECRETKEYBYTES ||
        std::memcmp(publicKey.data(), ed25519Public.data(), publicKey.size()) != 0 ||
        std::memcmp(secretKey.data() + 32, publicKey.data(), publicKey.size()) != 0)
        return SshKeyCheck::Malformed;
    SecretBytes x25519(KeyBytes);
    PublicKey converted {};
    // The X25519 public key is derived twice, from the converted secret key and from the ed25519
    // public key. A difference means the two halves do not belong together, and files sealed to
    // the public half could not be opened. `pair` may already be filled when this fails, so use it
    // only after Usable.
    if (!x25519.Valid() || crypto_sign_ed25519_sk_to_curve25519(x25519.Data(), secretKey.data()) != 0 ||
        crypto_sign_ed25519_pk_to_curve25519(converted.data(), publicKey.data()) != 0 || !KeyPairOf(x25519, pair) ||
        pair.publicKey != converted)
        return SshKeyCheck::Malformed;
    return SshKeyCheck::Usable;
}

std::string_view SshKeyProblem(SshKeyCheck check)
{
    switch (check) {
    case SshKeyCheck::Usable: return "";
    case SshKeyCheck::NotSsh: return "not an SSH key";
    case SshKeyCheck::OtherType: return "only ssh-ed25519 keys can be used; this SSH key is of another type";
    case SshKeyCheck::Malformed: return "not a valid ssh-ed25519 key";
    case SshKeyCheck::Encrypted:
        return "the SSH key is encrypted with a passphrase; only an unencrypted OpenSSH key can be used";
    }
    // Reached only by a value outside the enumeration.
    return "";
}

} // namespace zarn
