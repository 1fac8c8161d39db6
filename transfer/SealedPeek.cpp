#include "transfer/SealedPeek.h"

#include <cstring>

#include "codec/EncryptionFramer.h"
#include "platform/Files.h"
#include "transfer/SourceBytes.h"

namespace zarn::stream {

namespace {

Fault PeekFrom(SourceBytes& source, const FileKeys& keys, Peeked& peeked)
{
    if (Fault fault = source.Start(); fault != Fault::None)
        return fault;
    const ReadExactly read = [&source](std::uint8_t* into, std::size_t count) {
        std::size_t got = 0;
        if (Fault fault = source.Fill(into, count, got); fault != Fault::None)
            return fault;
        return got < count ? Fault::Damaged : Fault::None;
    };
    std::array<std::uint8_t, HeaderSize> header {};
    if (Fault fault = read(header.data(), HeaderSize); fault != Fault::None)
        return fault;
    OpenedKey opened;
    if (Fault fault = OpenFileKey(header[7], keys, read, opened); fault != Fault::None)
        return fault;
    peeked.sealed = opened.layout == ChunkLayout::SealedMetadata;
    if (!peeked.sealed) {
        peeked.fileKey = std::move(opened.key);
        return Fault::None;
    }
    DecryptFramer framer;
    if (Fault fault = FaultOf(framer.Begin(opened.key, opened.prefix, header, opened.layout, opened.wrongKeyFirst));
        fault != Fault::None)
        return fault;
    std::array<std::uint8_t, MetadataChunkSize> chunk {};
    if (Fault fault = read(chunk.data(), chunk.size()); fault != Fault::None)
        return fault;
    std::size_t used = 0;
    std::span<const std::uint8_t> piece;
    if (Fault fault = FaultOf(framer.Update(chunk, used, piece)); fault != Fault::None)
        return fault;
    if (!framer.HasMetadata())
        return Fault::Damaged;
    peeked.metadata = framer.Metadata();
    peeked.fileKey = std::move(opened.key);
    return Fault::None;
}

Fault CheckPrefixFrom(SourceBytes& source)
{
    if (Fault fault = source.Start(); fault != Fault::None)
        return fault;
    std::array<std::uint8_t, HeaderSize + EncryptionPrefixSize> bytes {};
    std::size_t got = 0;
    if (Fault fault = source.Fill(bytes.data(), bytes.size(), got); fault != Fault::None)
        return fault;
    if (bytes[7] == ToRecipients) {
        std::size_t count = 0;
        if (got < HeaderSize + RecipientsCountSize)
            return Fault::Damaged;
        return FaultOf(ParseRecipientCount(
            std::span<const std::uint8_t, RecipientsCountSize>(bytes.data() + HeaderSize, RecipientsCountSize), count));
    }
    if (got < bytes.size())
        return Fault::Damaged;
    EncryptionPrefix prefix;
    switch (ParsePrefix(std::span<const std::uint8_t, EncryptionPrefixSize>(bytes.data() + HeaderSize,
                                                                             EncryptionPrefixSize),
                        prefix)) {
    case PrefixCheck::UnknownLayout: return Fault::UnknownLayout;
    case PrefixCheck::OutOfRange: return Fault::Damaged;
    case PrefixCheck::Usable: break;
    }
    return Fault::None;
}

} // namespace

Fault PeekSealed(Input& input, bool uuencoded, const FileKeys& keys, Peeked& peeked)
{
    SourceBytes source(input, uuencoded);
    return source.TextFirst(PeekFrom(source, keys, peeked));
}

Fault CheckSealedPrefix(Input& input, bool uuencoded)
{
    SourceBytes source(input, uuencoded);
    return source.TextFirst(CheckPrefixFrom(source));
}

Fault PeekSealedFile(const std::string& name, bool uuencoded, const FileKeys& keys, Peeked& peeked)
{
    platform::FileHandle file = platform::FileHandle::OpenRead(name);
    if (!file.IsOpen())
        return Fault::Read;
    HandleInput input(file.Get(), name);
    return PeekSealed(input, uuencoded, keys, peeked);
}

} // namespace zarn::stream
