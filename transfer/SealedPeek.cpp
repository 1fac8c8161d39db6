/*
 * Reads just enough of an encrypted source to open its file key and sealed metadata, or, without a
 * key, to check the prefix after the header. Both ways pull bytes through a SourceBytes, so plain
 * and uuencoded input look alike, and both pass their result through its TextFirst, which may put
 * a fault of the uuencoded text in place of the one found. The input is read from where it stands;
 * nothing here rewinds it.
 */
#include "transfer/SealedPeek.h"

#include <cstring>

#include "codec/EncryptionFramer.h"
#include "platform/Files.h"
#include "transfer/SourceBytes.h"

namespace zarn::stream {

namespace {

Failure PeekFrom(SourceBytes& source, const FileKeys& keys, Peeked& peeked)
{
    if (Failure fault = source.Start(); fault != Failure::None)
        return fault;
    // Fill takes an early end as success with a smaller count; here it becomes Damaged.
    // OpenFileKey gets the same function, so what it reads comes off the source before the
    // metadata chunk does.
    const ReadExactly read = [&source](std::uint8_t* into, std::size_t count) {
        std::size_t got = 0;
        if (Failure fault = source.Fill(into, count, got); fault != Failure::None)
            return fault;
        return got < count ? Failure::Damaged : Failure::None;
    };
    std::array<std::uint8_t, HeaderSize> header {};
    if (Failure fault = read(header.data(), HeaderSize); fault != Failure::None)
        return fault;
    OpenedKey opened;
    if (Failure fault = OpenFileKey(header[7], keys, read, opened); fault != Failure::None)
        return fault;
    peeked.sealed = opened.layout == ChunkLayout::SealedMetadata;
    // Without sealed metadata the key is the whole result, and peeked.metadata stays as the caller
    // passed it.
    if (!peeked.sealed) {
        peeked.fileKey = std::move(opened.key);
        return Failure::None;
    }
    DecryptFramer framer;
    if (Failure fault = FaultOf(framer.Begin(opened.key, opened.prefix, header, opened.layout, opened.wrongKeyFirst));
        fault != Failure::None)
        return fault;
    std::array<std::uint8_t, MetadataChunkSize> chunk {};
    if (Failure fault = read(chunk.data(), chunk.size()); fault != Failure::None)
        return fault;
    std::size_t used = 0;
    std::span<const std::uint8_t> piece;
    if (Failure fault = FaultOf(framer.Update(chunk, used, piece)); fault != Failure::None)
        return fault;
    // A chunk the framer accepted can still leave it without metadata, which counts as damage.
    if (!framer.HasMetadata())
        return Failure::Damaged;
    peeked.metadata = framer.Metadata();
    peeked.fileKey = std::move(opened.key);
    return Failure::None;
}

Failure CheckPrefixFrom(SourceBytes& source)
{
    if (Failure fault = source.Start(); fault != Failure::None)
        return fault;
    std::array<std::uint8_t, HeaderSize + EncryptionPrefixSize> bytes {};
    std::size_t got = 0;
    if (Failure fault = source.Fill(bytes.data(), bytes.size(), got); fault != Failure::None)
        return fault;
    // The buffer starts as zeros, so this byte can be tested before the length is known to reach
    // it; both branches then compare `got` with what they need. This one needs only the count
    // field after the header, not the whole buffer.
    if (bytes[7] == ToRecipients) {
        std::size_t count = 0;
        if (got < HeaderSize + RecipientsCountSize)
            return Failure::Damaged;
        return FaultOf(ParseRecipientCount(
            std::span<const std::uint8_t, RecipientsCountSize>(bytes.data() + HeaderSize, RecipientsCountSize), count));
    }
    if (got < bytes.size())
        return Failure::Damaged;
    EncryptionPrefix prefix;
    switch (ParsePrefix(std::span<const std::uint8_t, EncryptionPrefixSize>(bytes.data() + HeaderSize,
                                                                             EncryptionPrefixSize),
                        prefix)) {
    case PrefixCheck::UnknownLayout: return Failure::UnknownLayout;
    case PrefixCheck::OutOfRange: return Failure::Damaged;
    case PrefixCheck::Usable: break;
    }
    return Failure::None;
}

} // namespace

Failure PeekSealed(Input& input, bool uuencoded, const FileKeys& keys, Peeked& peeked)
{
    SourceBytes source(input, uuencoded);
    return source.TextFirst(PeekFrom(source, keys, peeked));
}

Failure CheckSealedPrefix(Input& input, bool uuencoded)
{
    SourceBytes source(input, uuencoded);
    return source.TextFirst(CheckPrefixFrom(source));
}

Failure PeekSealedFile(const std::string& name, bool uuencoded, const FileKeys& keys, Peeked& peeked)
{
    platform::FileHandle file = platform::FileHandle::OpenRead(name);
    if (!file.IsOpen())
        return Failure::Read;
    HandleInput input(file.Get(), name);
    return PeekSealed(input, uuencoded, keys, peeked);
}

} // namespace zarn::stream
