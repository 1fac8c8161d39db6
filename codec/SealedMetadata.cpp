/*
 * Packs the name, message, time stamp and data length into a fixed 512-byte block and reads it
 * back. The two texts vary in length, so the later fields have no fixed offset and both functions
 * find them by walking past the texts.
 */
#include "codec/SealedMetadata.h"

#include <algorithm>

#include "codec/ZarnHeader.h"

namespace zarn {

MetadataBytes WriteMetadata(const SealedMetadata& metadata)
{
    MetadataBytes bytes {};
    // The cuts make each length fit its single byte and bound the fields to 350 bytes, well inside
    // the block.
    const std::string name = CutAtCharacter(metadata.name, SealedNameLimit);
    const std::string message = CutAtCharacter(metadata.message, SealedMessageLimit);
    std::size_t at = 0;
    bytes[at++] = MetadataVersion;
    bytes[at++] = static_cast<std::uint8_t>(name.size());
    at = static_cast<std::size_t>(std::copy(name.begin(), name.end(), bytes.begin() + at) - bytes.begin());
    bytes[at++] = static_cast<std::uint8_t>(message.size());
    at = static_cast<std::size_t>(std::copy(message.begin(), message.end(), bytes.begin() + at) - bytes.begin());
    bytes[at++] = static_cast<std::uint8_t>(metadata.date);
    bytes[at++] = static_cast<std::uint8_t>(metadata.date >> 8);
    bytes[at++] = static_cast<std::uint8_t>(metadata.time);
    bytes[at++] = static_cast<std::uint8_t>(metadata.time >> 8);
    for (int i = 0; i < 8; ++i)
        bytes[at++] = static_cast<std::uint8_t>(metadata.length >> (8 * i));
    return bytes;
}

bool ParseMetadata(std::span<const std::uint8_t, MetadataSize> bytes, SealedMetadata& metadata)
{
    if (bytes[0] != MetadataVersion)
        return false;
    const std::size_t n = bytes[1];
    // `n` is at most 255, so this index stays within the 512 bytes without a test of its own; `m`
    // needs one.
    const std::size_t m = bytes[2 + n];
    if (m > SealedMessageLimit)
        return false;
    const std::uint8_t* at = bytes.data() + 3 + n + m;
    // Three bytes of version and lengths plus twelve of date, time and length make the 15. With a
    // 5-byte name and a 2-byte message the padding starts at 22.
    const std::size_t end = 15 + n + m;
    if (std::any_of(bytes.begin() + static_cast<std::ptrdiff_t>(end), bytes.end(), [](std::uint8_t b) { return b != 0; }))
        return false;
    // All checks are done by here, so a refused block leaves `metadata` untouched.
    metadata.name.assign(reinterpret_cast<const char*>(bytes.data() + 2), n);
    metadata.message.assign(reinterpret_cast<const char*>(bytes.data() + 3 + n), m);
    metadata.date = static_cast<std::uint16_t>(at[0] | at[1] << 8);
    metadata.time = static_cast<std::uint16_t>(at[2] | at[3] << 8);
    metadata.length = 0;
    for (int i = 0; i < 8; ++i)
        metadata.length |= static_cast<std::uint64_t>(at[4 + i]) << (8 * i);
    return true;
}

} // namespace zarn
