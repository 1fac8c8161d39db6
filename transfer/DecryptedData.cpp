#include "transfer/DecryptedData.h"

#include <algorithm>
#include <cstring>

namespace zarn::stream {
namespace {

// Raw bytes read at once.
constexpr std::size_t RawSize = 4 * SealedChunkSize;

} // namespace

Fault DecryptedData::Start(const FileKeys& keys, const ZarnHeader& header)
{
    const ReadExactly read = [this](std::uint8_t* into, std::size_t count) {
        std::size_t got = 0;
        if (Fault fault = source_.Fill(into, count, got); fault != Fault::None)
            return fault;
        return got < count ? Fault::Damaged : Fault::None;
    };
    OpenedKey opened;
    if (Fault fault = OpenFileKey(header.ScramblingMethod, keys, read, opened); fault != Fault::None)
        return fault;
    raw_.resize(RawSize);
    const ZarnHeader stored = StoredForm(header);
    const std::span<const std::uint8_t, HeaderSize> bytes(reinterpret_cast<const std::uint8_t*>(&stored), HeaderSize);
    return FaultOf(framer_.Begin(opened.key, opened.prefix, bytes, opened.layout, opened.wrongKeyFirst));
}

Fault DecryptedData::Next()
{
    while (piece_.empty() && !ended_) {
        if (rawBegin_ == rawEnd_ && !rawDone_) {
            std::size_t got = 0;
            if (Fault fault = source_.Fill(raw_.data(), raw_.size(), got); fault != Fault::None)
                return fault;
            rawBegin_ = 0;
            rawEnd_ = got;
            rawDone_ = got < raw_.size();
        }
        if (rawBegin_ == rawEnd_) {
            ended_ = true;
            return FaultOf(framer_.End(piece_));
        }
        std::size_t used = 0;
        if (Fault fault = FaultOf(framer_.Update({raw_.data() + rawBegin_, rawEnd_ - rawBegin_}, used, piece_));
            fault != Fault::None)
            return fault;
        rawBegin_ += used;
    }
    return Fault::None;
}

Fault DecryptedData::Fill(unsigned char* out, std::size_t count, std::size_t& got)
{
    got = 0;
    while (got < count) {
        if (Fault fault = Next(); fault != Fault::None)
            return fault;
        if (piece_.empty())
            break;
        const std::size_t n = std::min(count - got, piece_.size());
        std::memcpy(out + got, piece_.data(), n);
        piece_ = piece_.subspan(n);
        got += n;
    }
    return Fault::None;
}

} // namespace zarn::stream
