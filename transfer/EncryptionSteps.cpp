#include "transfer/EncryptionSteps.h"

#include <algorithm>
#include <vector>

#include "codec/Encryption.h"
#include "transfer/Failure.h"
#include "transfer/Reports.h"
#include "transfer/StepFrame.h"

namespace zarn {
namespace {

std::span<const std::uint8_t, HeaderSize> HeaderBytes(const ZarnHeader& header)
{
    return std::span<const std::uint8_t, HeaderSize>(reinterpret_cast<const std::uint8_t*>(&header), HeaderSize);
}

// Shows what a failed open means; true for OpenResult::Ok.
bool Accept(StepHost& host, OpenResult result)
{
    switch (result) {
    case OpenResult::Ok: return true;
    case OpenResult::WrongPassphrase: ShowFailure(host, Failure::WrongPassphrase, {}, {}); break;
    case OpenResult::Damaged: ShowFailure(host, Failure::Damaged, {}, {}); break;
    case OpenResult::UnknownLayout: ShowFailure(host, Failure::UnknownLayout, {}, {}); break;
    case OpenResult::NoMemory: ShowFailure(host, Failure::NoMemory, {}, {}); break;
    }
    return false;
}

} // namespace

bool EncryptFile(StepHost& host, const std::string& source, const std::string& destination,
                 const std::string& passphrase, const ZarnHeader& header)
{
    StepFrame frame(host, EncryptText);
    if (!frame.Open(source, destination))
        return false;
    const std::int64_t total = frame.SourceSize();
    host.SetTotal(total);

    const SecretBytes secret = SecretBytes::From(passphrase);
    SecretBytes piece(PieceSize);
    Sealer sealer;
    if (!secret.Valid() || !piece.Valid() || !sealer.Start(secret.View(), HeaderBytes(header))) {
        ShowFailure(host, Failure::NoMemory, {}, {});
        return false;
    }
    if (!frame.Write(sealer.Prefix().data(), sealer.Prefix().size()))
        return false;
    std::vector<std::uint8_t> chunk(SealedChunkSize);
    std::int64_t done = 0;
    do {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(PieceSize, total - done));
        if (n > 0 && !frame.ReadExactly(piece.Data(), n))
            return false;
        done += static_cast<std::int64_t>(n);
        const std::size_t sealed = sealer.Seal({piece.Data(), n}, done == total, chunk);
        if (!frame.Write(chunk.data(), sealed))
            return false;
        host.SetPosition(done);
    } while (done < total);
    return frame.Finish();
}

bool DecryptFile(StepHost& host, const std::string& source, const std::string& destination,
                 const std::string& passphrase, const ZarnHeader& header)
{
    StepFrame frame(host, DecryptText);
    if (!frame.Open(source, destination))
        return false;
    const std::int64_t total = frame.SourceSize();
    host.SetTotal(total);

    // A prefix without a single chunk behind it is a cut file.
    if (total < static_cast<std::int64_t>(EncryptionPrefixSize + ChunkOverhead)) {
        ShowFailure(host, DamagedFileText);
        return false;
    }
    PrefixBytes prefix {};
    if (!frame.ReadExactly(prefix.data(), prefix.size()))
        return false;
    const SecretBytes secret = SecretBytes::From(passphrase);
    SecretBytes piece(PieceSize);
    if (!secret.Valid() || !piece.Valid()) {
        ShowFailure(host, Failure::NoMemory, {}, {});
        return false;
    }
    Opener opener;
    if (!Accept(host, opener.Start(prefix, secret.View(), HeaderBytes(header))))
        return false;
    std::vector<std::uint8_t> chunk(SealedChunkSize);
    std::int64_t done = static_cast<std::int64_t>(EncryptionPrefixSize);
    host.SetPosition(done);
    do {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(SealedChunkSize, total - done));
        if (!frame.ReadExactly(chunk.data(), n))
            return false;
        done += static_cast<std::int64_t>(n);
        std::size_t opened = 0;
        if (!Accept(host, opener.Open({chunk.data(), n}, done == total, {piece.Data(), PieceSize}, opened)))
            return false;
        if (!frame.Write(piece.Data(), opened))
            return false;
        host.SetPosition(done);
    } while (done < total);
    return frame.Finish();
}

} // namespace zarn
