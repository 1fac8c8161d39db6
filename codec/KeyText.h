#pragma once
// Keys as text: a public key is "zarn1" and a secret key "zarnsecret1",
// followed by 56 lower-case base32 characters (RFC 4648 alphabet, no padding)
// of the 32 key bytes and the first 3 bytes of their BLAKE2b-256. Readers
// accept upper case and refuse a wrong check.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "codec/Encryption.h"

namespace zarn {

inline constexpr std::size_t KeyBytes = 32;
inline constexpr std::string_view PublicKeyPrefix = "zarn1";
inline constexpr std::string_view SecretKeyPrefix = "zarnsecret1";
inline constexpr std::size_t KeyTextDigits = 56;

using PublicKey = std::array<std::uint8_t, KeyBytes>;
using SecretString = std::basic_string<char, std::char_traits<char>, SecretAllocator<char>>;

enum class KeyTextCheck { Usable, Malformed, WrongCheck };

std::string PublicKeyText(const PublicKey& key);
SecretString SecretKeyText(std::span<const std::uint8_t, KeyBytes> key);

[[nodiscard]] KeyTextCheck ParsePublicKey(std::string_view text, PublicKey& key);
// `key` gets the 32 bytes in secret memory.
[[nodiscard]] KeyTextCheck ParseSecretKey(std::string_view text, SecretBytes& key);

// The reason a text is no key, for messages.
std::string_view KeyTextProblem(KeyTextCheck check);

} // namespace zarn
