#pragma once
// The steps of methods 3 and 4: a file encrypted into the layout of
// codec/EncryptionFramer.h, and back. The progress box opens before the key
// is derived, so it is shown while that slow call runs (off this thread).

#include <cstdint>
#include <string>

#include "codec/SealedMetadata.h"
#include "codec/ZarnHeader.h"
#include "transfer/FileKeys.h"
#include "transfer/StepHost.h"

namespace zarn {

inline constexpr std::uint16_t EncryptText = 2014;  // "Encrypting"
inline constexpr std::uint16_t DecryptText = 2015;  // "Decrypting"

// Writes the prefix and the chunks of the whole source; `header` is the header
// as it is stored in front of the result (its bytes are authenticated) and
// `metadata` is sealed in the first chunk.
[[nodiscard]] bool EncryptFile(StepHost& host, const std::string& source, const std::string& destination,
                               const FileKeys& keys, const ZarnHeader& header, const SealedMetadata& metadata);

// Restores the data; a wrong passphrase, no identity of ours, a damaged file or
// an unknown layout is shown and fails the step with nothing but a partial
// temporary written. `metadata` gets the sealed metadata when the file has it.
[[nodiscard]] bool DecryptFile(StepHost& host, const std::string& source, const std::string& destination,
                               const FileKeys& keys, const ZarnHeader& header, SealedMetadata* metadata = nullptr);

} // namespace zarn
