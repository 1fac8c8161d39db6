#pragma once
// The file key of encrypted data, made when encoding and found when decoding,
// for both runners: from a passphrase (method 3, the derivation a stop ends)
// or from public keys and identities (method 4).

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "codec/EncryptionFramer.h"
#include "codec/Recipients.h"
#include "codec/SealedMetadata.h"
#include "codec/ZarnHeader.h"
#include "transfer/Failure.h"
#include "transfer/TransferRequest.h"

namespace zarn {

struct FileKeys {
    std::string_view passphrase;
    std::span<const PublicKey> recipients {};  // encoding: method 4 when any
    std::span<const KeyPair> identities {};    // decoding method 4
    const SecretBytes* opened = nullptr;    // a key found for this source before
    const MadeKey* made = nullptr;          // a key derived ahead for encoding
};

FileKeys KeysOf(const TransferRequest& request);

// Header byte 7 of encrypted data for `keys`.
std::uint8_t EncryptionMethodFor(const FileKeys& keys);

// What readers show for a text sealed inside the file.
inline constexpr const char* SealedWord = "sealed";

// The header keeps no texts of its own: method 4, or method 3 with neither a
// name nor a date (layout 2; layout 1 always has the date of encoding).
bool HasSealedTexts(const ZarnHeader& header);

// The header that encrypted data is written behind: no texts, a zero date.
ZarnHeader SealedHeader(bool compressed, std::uint8_t method);

// The base name of `path` as sealed: the text after the last '/', up to 255
// bytes (the header's 40-byte cut does not apply).
std::string SealedName(std::string_view path);

// The metadata sealed for a source named `name` (whole), `length` bytes long
// (-1 unknown), encoded now.
SealedMetadata MetadataFor(std::string_view name, std::string_view message, std::int64_t length);

// A new file key and the prefix bytes before the stream header; a copy of
// `keys.made` when one was derived ahead.
[[nodiscard]] Failure MakeFileKey(const FileKeys& keys, SecretBytes& key, std::vector<std::uint8_t>& keyPart);

struct OpenedKey {
    SecretBytes key;
    std::vector<std::uint8_t> prefix;  // every byte before the chunks
    ChunkLayout layout = ChunkLayout::SealedMetadata;
    bool wrongKeyFirst = false;
};

// Reads exactly `count` bytes: Damaged when the data ends before.
using ReadExactly = std::function<Failure(std::uint8_t* into, std::size_t count)>;

// Reads the prefix of encrypted data of header method `method` and finds its key.
[[nodiscard]] Failure OpenFileKey(std::uint8_t method, const FileKeys& keys, const ReadExactly& read,
                                        OpenedKey& opened);

Failure FaultOf(OpenResult result);

} // namespace zarn
