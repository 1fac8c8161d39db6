#pragma once
// The steps of method 3: a file encrypted into the layout of codec/Encryption.h,
// and back. The progress box opens before the key is derived, so it is shown
// while that slow call runs.

#include <cstdint>
#include <string>

#include "transfer/StepHost.h"
#include "codec/ZarnHeader.h"

namespace zarn {

inline constexpr std::uint16_t EncryptText = 2014;  // "Encrypting"
inline constexpr std::uint16_t DecryptText = 2015;  // "Decrypting"

// Writes the prefix and the chunks of the whole source; `header` is the header
// as it is stored in front of the result (its bytes are authenticated).
[[nodiscard]] bool EncryptFile(StepHost& host, const std::string& source, const std::string& destination,
                               const std::string& passphrase, const ZarnHeader& header);

// Restores the data; a wrong passphrase, a damaged file or an unknown layout
// is shown and fails the step with nothing but a partial temporary written.
[[nodiscard]] bool DecryptFile(StepHost& host, const std::string& source, const std::string& destination,
                               const std::string& passphrase, const ZarnHeader& header);

} // namespace zarn
