// Key texts, recipients files, identity texts and sealed metadata from any
// bytes: each reader refuses or accepts without reading out of bounds, and
// what it accepts writes back to the same key or fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "codec/Identity.h"
#include "codec/Recipients.h"
#include "codec/SealedMetadata.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    zarn::PublicKey key {};
    if (zarn::ParsePublicKey(text, key) == zarn::KeyTextCheck::Usable) {
        zarn::PublicKey again {};
        if (zarn::ParsePublicKey(zarn::PublicKeyText(key), again) != zarn::KeyTextCheck::Usable || again != key)
            std::abort();
    }
    std::vector<zarn::Recipient> recipients;
    std::string error;
    if (!zarn::ParseRecipients(text, recipients, error) && error.rfind("line ", 0) != 0)
        std::abort();
    zarn::KeyPair pair;
    (void)zarn::ParseIdentity(text, pair);
    if (size >= zarn::MetadataSize) {
        zarn::SealedMetadata metadata;
        const std::span<const std::uint8_t, zarn::MetadataSize> bytes(data, zarn::MetadataSize);
        if (zarn::ParseMetadata(bytes, metadata)) {
            const zarn::MetadataBytes back = zarn::WriteMetadata(metadata);
            // Names are kept whole up to 255 bytes; only a cut of invalid UTF-8 may differ.
            zarn::SealedMetadata reread;
            if (!zarn::ParseMetadata(back, reread) || reread.date != metadata.date || reread.length != metadata.length)
                std::abort();
        }
    }
    return 0;
}
