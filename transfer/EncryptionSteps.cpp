#include "transfer/EncryptionSteps.h"

#include <algorithm>
#include <vector>

#include "codec/Encryption.h"
#include "transfer/Failure.h"
#include "codec/EncryptionFramer.h"
#include "transfer/Reports.h"
#include "transfer/StepFrame.h"

namespace zarn {
namespace {

std::span<const std::uint8_t, HeaderSize> HeaderBytes(const ZarnHeader& header)
{
    return std::span<const std::uint8_t, HeaderSize>(reinterpret_cast<const std::uint8_t*>(&header), HeaderSize);
}

bool Shown(StepFrame& frame, Failure fault)
{
    (void)EndWith(frame.Host(), fault, frame.SourceName(), frame.DestinationName());
    return false;
}

bool WriteAll(StepFrame& frame, std::vector<std::uint8_t>& out)
{
    const bool ok = out.empty() || frame.Write(out.data(), out.size());
    out.clear();
    return ok;
}

} // namespace

bool EncryptFile(StepHost& host, const std::string& source, const std::string& destination, const FileKeys& keys,
                 const ZarnHeader& header, const SealedMetadata& metadata)
{
    StepFrame frame(host, EncryptText);
    if (!frame.Open(source, destination))
        return false;
    const std::int64_t total = frame.SourceSize();
    host.SetTotal(total);

    SecretBytes key;
    std::vector<std::uint8_t> keyPart;
    if (Failure fault = MakeFileKey(keys, key, keyPart); fault != Failure::None)
        return Shown(frame, fault);
    SecretBytes piece(PieceSize);
    EncryptFramer framer;
    std::vector<std::uint8_t> out;
    if (!piece.Valid() || !framer.Begin(key, keyPart, HeaderBytes(header), metadata, out))
        return Shown(frame, Failure::NoMemory);
    key = SecretBytes();
    if (!WriteAll(frame, out))
        return false;
    std::int64_t done = 0;
    while (done < total) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(PieceSize, total - done));
        if (!frame.ReadExactly(piece.Data(), n))
            return false;
        done += static_cast<std::int64_t>(n);
        framer.Update({piece.Data(), n}, out);
        if (!WriteAll(frame, out))
            return false;
        host.SetPosition(done);
    }
    framer.End(out);
    if (!WriteAll(frame, out))
        return false;
    return frame.Finish();
}

bool DecryptFile(StepHost& host, const std::string& source, const std::string& destination, const FileKeys& keys,
                 const ZarnHeader& header, SealedMetadata* metadata)
{
    StepFrame frame(host, DecryptText);
    if (!frame.Open(source, destination))
        return false;
    const std::int64_t total = frame.SourceSize();
    host.SetTotal(total);

    std::int64_t done = 0;
    const ReadExactly read = [&](std::uint8_t* into, std::size_t count) {
        if (total - done < static_cast<std::int64_t>(count))
            return Failure::Damaged;
        if (!frame.ReadExactly(into, count))
            return Failure::Shown;
        done += static_cast<std::int64_t>(count);
        return Failure::None;
    };
    OpenedKey opened;
    if (Failure fault = OpenFileKey(header.ScramblingMethod, keys, read, opened); fault != Failure::None)
        return Shown(frame, fault);
    DecryptFramer framer;
    if (Failure fault = FaultOf(framer.Begin(opened.key, opened.prefix, HeaderBytes(header), opened.layout,
                                           opened.wrongKeyFirst));
        fault != Failure::None)
        return Shown(frame, fault);
    opened.key = SecretBytes();
    host.SetPosition(done);
    std::vector<std::uint8_t> chunk(SealedChunkSize);
    std::span<const std::uint8_t> piece;
    while (done < total) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(SealedChunkSize, total - done));
        if (!frame.ReadExactly(chunk.data(), n))
            return false;
        done += static_cast<std::int64_t>(n);
        std::span<const std::uint8_t> rest(chunk.data(), n);
        while (!rest.empty()) {
            std::size_t used = 0;
            if (Failure fault = FaultOf(framer.Update(rest, used, piece)); fault != Failure::None)
                return Shown(frame, fault);
            if (!piece.empty() && !frame.Write(piece.data(), piece.size()))
                return false;
            rest = rest.subspan(used);
        }
        host.SetPosition(done);
    }
    if (Failure fault = FaultOf(framer.End(piece)); fault != Failure::None)
        return Shown(frame, fault);
    if (!piece.empty() && !frame.Write(piece.data(), piece.size()))
        return false;
    if (metadata != nullptr && framer.HasMetadata())
        *metadata = framer.Metadata();
    return frame.Finish();
}

} // namespace zarn
