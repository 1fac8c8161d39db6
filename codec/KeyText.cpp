/*
 * Turns 32-byte keys into prefixed base32 text and back, with three hash bytes behind the key to
 * catch typing errors. Encode joins key and check and cuts the 35 bytes into 5-bit digits; Decode
 * rebuilds the bytes, computes the check anew and compares. The exported functions choose the
 * prefix and where the key or text is kept, and the joined key bytes on the stack are wiped on the
 * way out.
 */
#include "codec/KeyText.h"

#include <cstring>

#include <sodium.h>

namespace zarn {
namespace {

constexpr std::string_view Alphabet = "abcdefghijklmnopqrstuvwxyz234567";
constexpr std::size_t CheckBytes = 3;
constexpr std::size_t EncodedBytes = KeyBytes + CheckBytes;
// 35 bytes are 280 bits, exactly 56 digits of 5 bits, so neither direction has leftover bits to
// pad or to test.
static_assert(EncodedBytes * 8 == KeyTextDigits * 5);

void Check(const std::uint8_t* key, std::uint8_t* check)
{
    std::uint8_t digest[32];
    crypto_generichash(digest, sizeof digest, key, KeyBytes, nullptr, 0);
    std::memcpy(check, digest, CheckBytes);
}

template <class Text>
void Encode(std::string_view prefix, const std::uint8_t* key, Text& text)
{
    std::uint8_t bytes[EncodedBytes];
    std::memcpy(bytes, key, KeyBytes);
    Check(key, bytes + KeyBytes);
    text.assign(prefix.begin(), prefix.end());
    unsigned buffer = 0;
    int bits = 0;
    // Bits enter at the low end and digits leave from the top of those waiting. A first byte FF
    // gives the digit 31, '7', and leaves three bits for the next one. Older bits may shift out of
    // the buffer, since `& 31` ignores them.
    for (std::uint8_t b : bytes) {
        buffer = (buffer << 8) | b;
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            text.push_back(Alphabet[(buffer >> bits) & 31]);
        }
    }
    sodium_memzero(bytes, sizeof bytes);
}

int Digit(char c)
{
    if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
    const std::size_t at = Alphabet.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// The key bytes of `text` into `key` (32 bytes).
KeyTextCheck Decode(std::string_view prefix, std::string_view text, std::uint8_t* key)
{
    // The exact length is also what keeps `n` within `bytes`: 56 digits can fill 35 bytes and no
    // more.
    if (text.size() != prefix.size() + KeyTextDigits)
        return KeyTextCheck::Malformed;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != prefix[i])
            return KeyTextCheck::Malformed;
    }
    std::uint8_t bytes[EncodedBytes];
    unsigned buffer = 0;
    int bits = 0;
    std::size_t n = 0;
    for (char c : text.substr(prefix.size())) {
        const int d = Digit(c);
        if (d < 0) {
            sodium_memzero(bytes, sizeof bytes);
            return KeyTextCheck::Malformed;
        }
        buffer = (buffer << 5) | static_cast<unsigned>(d);
        bits += 5;
        // At most 7 bits wait from before, so one digit completes at most one byte and an `if` is
        // enough.
        if (bits >= 8) {
            bits -= 8;
            bytes[n++] = static_cast<std::uint8_t>(buffer >> bits);
        }
    }
    std::uint8_t check[CheckBytes];
    Check(bytes, check);
    const bool matches = sodium_memcmp(check, bytes + KeyBytes, CheckBytes) == 0;
    // `key` is written only when the check agrees; after any other result it is as the caller
    // passed it.
    if (matches)
        std::memcpy(key, bytes, KeyBytes);
    sodium_memzero(bytes, sizeof bytes);
    return matches ? KeyTextCheck::Usable : KeyTextCheck::WrongCheck;
}

} // namespace

std::string PublicKeyText(const PublicKey& key)
{
    std::string text;
    if (CryptoReady())
        Encode(PublicKeyPrefix, key.data(), text);
    return text;
}

SecretString SecretKeyText(std::span<const std::uint8_t, KeyBytes> key)
{
    SecretString text;
    // Room for all 67 characters at once, so the secret text never moves to a new buffer while it
    // grows.
    text.reserve(SecretKeyPrefix.size() + KeyTextDigits);
    if (CryptoReady())
        Encode(SecretKeyPrefix, key.data(), text);
    return text;
}

KeyTextCheck ParsePublicKey(std::string_view text, PublicKey& key)
{
    if (!CryptoReady())
        return KeyTextCheck::Malformed;
    return Decode(PublicKeyPrefix, text, key.data());
}

KeyTextCheck ParseSecretKey(std::string_view text, SecretBytes& key)
{
    // The old content of `key` is replaced before the text is looked at, so a failed parse does
    // not preserve it.
    key = SecretBytes(KeyBytes);
    if (!key.Valid())
        return KeyTextCheck::Malformed;
    return Decode(SecretKeyPrefix, text, key.Data());
}

std::string_view KeyTextProblem(KeyTextCheck check)
{
    switch (check) {
    case KeyTextCheck::Usable: return "";
    case KeyTextCheck::Malformed: return "not a ZARN key";
    case KeyTextCheck::WrongCheck: return "the key's check is wrong (mistyped or cut)";
    }
    return "";
}

} // namespace zarn
