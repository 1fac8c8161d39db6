#include "transfer/DecryptedData.h"

#include <algorithm>
#include <cstring>

namespace zarn::stream {
namespace {

// Chunks read at once; one byte more tells whether the last of them ends the data.
constexpr std::size_t RawChunks = 4;

Fault FaultOf(OpenResult result)
{
    switch (result) {
    case OpenResult::Ok: return Fault::None;
    case OpenResult::WrongPassphrase: return Fault::WrongPassphrase;
    case OpenResult::Damaged: return Fault::Damaged;
    case OpenResult::UnknownLayout: return Fault::UnknownLayout;
    case OpenResult::NoMemory: return Fault::NoMemory;
    }
    return Fault::Damaged;
}

} // namespace

Fault DecryptedData::Start(std::span<const std::uint8_t> passphrase, const ZarnHeader& header)
{
    PrefixBytes prefix {};
    std::size_t got = 0;
    if (Fault fault = source_.Fill(prefix.data(), prefix.size(), got); fault != Fault::None)
        return fault;
    if (got < prefix.size())
        return Fault::Damaged;
    piece_ = SecretBytes(PieceSize);
    if (!piece_.Valid())
        return Fault::NoMemory;
    raw_.resize(RawChunks * SealedChunkSize + 1);
    const ZarnHeader stored = StoredForm(header);
    const std::span<const std::uint8_t, HeaderSize> bytes(reinterpret_cast<const std::uint8_t*>(&stored), HeaderSize);
    return FaultOf(opener_.Start(prefix, passphrase, bytes));
}

Fault DecryptedData::ReadAhead()
{
    if (rawDone_ || rawEnd_ - rawBegin_ > SealedChunkSize)
        return Fault::None;
    std::memmove(raw_.data(), raw_.data() + rawBegin_, rawEnd_ - rawBegin_);
    rawEnd_ -= rawBegin_;
    rawBegin_ = 0;
    std::size_t got = 0;
    Fault fault = source_.Fill(raw_.data() + rawEnd_, raw_.size() - rawEnd_, got);
    rawDone_ = rawEnd_ + got < raw_.size();
    rawEnd_ += got;
    return fault;
}

Fault DecryptedData::OpenNext(std::span<std::uint8_t> into, std::size_t& opened)
{
    opened = 0;
    if (Fault fault = ReadAhead(); fault != Fault::None)
        return fault;
    const std::size_t held = rawEnd_ - rawBegin_;
    // The data ends without its final chunk.
    if (held == 0)
        return Fault::Damaged;
    const std::size_t n = std::min(held, SealedChunkSize);
    const bool last = rawDone_ && n == held;
    Fault fault = FaultOf(opener_.Open({raw_.data() + rawBegin_, n}, last, into, opened));
    rawBegin_ += n;
    ended_ = fault == Fault::None && last;
    return fault;
}

Fault DecryptedData::Fill(unsigned char* out, std::size_t count, std::size_t& got)
{
    got = 0;
    while (got < count) {
        if (pieceBegin_ < pieceEnd_) {
            const std::size_t n = std::min(count - got, pieceEnd_ - pieceBegin_);
            std::memcpy(out + got, piece_.Data() + pieceBegin_, n);
            pieceBegin_ += n;
            got += n;
            continue;
        }
        if (ended_)
            break;
        // A whole piece opens straight into `out`; a part of one through piece_.
        std::size_t opened = 0;
        if (count - got >= PieceSize) {
            if (Fault fault = OpenNext({out + got, PieceSize}, opened); fault != Fault::None)
                return fault;
            got += opened;
        } else {
            if (Fault fault = OpenNext({piece_.Data(), PieceSize}, opened); fault != Fault::None)
                return fault;
            pieceBegin_ = 0;
            pieceEnd_ = opened;
        }
    }
    return Fault::None;
}

} // namespace zarn::stream
