/*
 * Writes a key pair as a short text and reads it back. Only the secret key line matters on
 * reading; the public key stands in a comment that ParseIdentity skips.
 */
#include "codec/Identity.h"

namespace zarn {

SecretString IdentityText(const KeyPair& pair)
{
    SecretString text = "# ZARN identity\n# public key: ";
    const std::string publicText = PublicKeyText(pair.publicKey);
    text.append(publicText.begin(), publicText.end());
    text += "\n";
    // The fixed-size span checks nothing: secretKey must hold at least KeyBytes bytes.
    text += SecretKeyText(std::span<const std::uint8_t, KeyBytes>(pair.secretKey.Data(), KeyBytes));
    text += "\n";
    return text;
}

bool ParseIdentity(std::string_view text, KeyPair& pair)
{
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        SecretBytes secret;
        // Lines that do not parse are passed over; the first usable one decides the result.
        if (ParseSecretKey(line, secret) == KeyTextCheck::Usable)
            return KeyPairOf(secret, pair);
    }
    return false;
}

} // namespace zarn
