#pragma once
// A look at an encrypted source up to its sealed metadata: the key is found
// (the passphrase derived, or an identity's key tried) and the metadata chunk
// opened, before any destination is chosen. The key comes back, so the
// transfer need not find it again.

#include "codec/SealedMetadata.h"
#include "transfer/FileKeys.h"
#include "transfer/Failure.h"
#include "transfer/StreamIo.h"

namespace zarn::stream {

struct Peeked {
    bool sealed = false;  // the source has sealed metadata (else layout 1: the header's texts)
    SealedMetadata metadata;
    SecretBytes fileKey;
};

// Reads `input` from its start (uudecoding when `uuencoded`): the header, the
// prefix and the metadata chunk. The faults of decoding: Damaged, WrongPassphrase, NotForUs...
[[nodiscard]] Failure PeekSealed(Input& input, bool uuencoded, const FileKeys& keys, Peeked& peeked);

// Reads `input` from its start up to the end of the prefix of encrypted data
// and checks what needs no key: the layout, the key derivation's cost, the
// recipient count (Damaged, UnknownLayout).
[[nodiscard]] Failure CheckSealedPrefix(Input& input, bool uuencoded);

// The same for a file by name; Read when it cannot be opened.
[[nodiscard]] Failure PeekSealedFile(const std::string& name, bool uuencoded, const FileKeys& keys, Peeked& peeked);

} // namespace zarn::stream
