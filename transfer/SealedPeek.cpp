#include "transfer/SealedPeek.h"

#include <cstring>

#include "codec/EncryptionFramer.h"
#include "platform/Files.h"
#include "transfer/SourceBytes.h"

namespace zarn::stream {

Fault PeekSealed(Input& input, bool uuencoded, const FileKeys& keys, Peeked& peeked)
{
    SourceBytes source(input, uuencoded);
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

Fault PeekSealedFile(const std::string& name, bool uuencoded, const FileKeys& keys, Peeked& peeked)
{
    platform::FileHandle file = platform::FileHandle::OpenRead(name);
    if (!file.IsOpen())
        return Fault::Read;
    HandleInput input(file.Get(), name);
    return PeekSealed(input, uuencoded, keys, peeked);
}

} // namespace zarn::stream
