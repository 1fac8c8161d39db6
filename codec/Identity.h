#pragma once
// The text an identity file holds (as the data of a ZARN file, method 3 with
// a passphrase or, by the user's choice, unprotected):
//     # ZARN identity
//     # public key: zarn1...
//     zarnsecret1...

#include <string_view>

#include "codec/KeyText.h"
#include "codec/Recipients.h"

namespace zarn {

SecretString IdentityText(const KeyPair& pair);

// The key pair of the line "zarnsecret1..."; false when there is none or it is no key.
[[nodiscard]] bool ParseIdentity(std::string_view text, KeyPair& pair);

} // namespace zarn
