/*
 * Turns sealed data into plaintext on demand. Start reads the prefix through the source, finds the
 * key and readies the framer, so it has to succeed before Fill is called. Fill then copies from
 * the current plaintext piece and lets Next open another when that one is used up.
 */
#include "transfer/DecryptedData.h"

#include <algorithm>
#include <cstring>

namespace zarn::stream {
namespace {

// Raw bytes read at once.
constexpr std::size_t RawSize = 4 * SealedChunkSize;

} // namespace

Failure DecryptedData::Start(const FileKeys& keys, const ZarnHeader& header)
{
    const ReadExactly read = [this](std::uint8_t* into, std::size_t count) {
        std::size_t got = 0;
        if (Failure fault = source_.Fill(into, count, got); fault != Failure::None)
            return fault;
        // A source fault is passed on unchanged; running out of bytes without one counts as
        // damage.
        return got < count ? Failure::Damaged : Failure::None;
    };
    OpenedKey opened;
    if (Failure fault = OpenFileKey(header.ScramblingMethod, keys, read, opened); fault != Failure::None)
        return fault;
    raw_.resize(RawSize);
    // The framer is given the header in its stored form, since the caller's copy has its texts
    // plain.
    const ZarnHeader stored = StoredForm(header);
    const std::span<const std::uint8_t, HeaderSize> bytes(reinterpret_cast<const std::uint8_t*>(&stored), HeaderSize);
    return FaultOf(framer_.Begin(opened.key, opened.prefix, bytes, opened.layout, opened.wrongKeyFirst));
}

// The end of the data is no failure: it returns None and leaves piece_ empty, which is how Fill
// recognises it.
Failure DecryptedData::Next()
{
    while (piece_.empty() && !ended_) {
        if (rawBegin_ == rawEnd_ && !rawDone_) {
            std::size_t got = 0;
            if (Failure fault = source_.Fill(raw_.data(), raw_.size(), got); fault != Failure::None)
                return fault;
            rawBegin_ = 0;
            rawEnd_ = got;
            // A short read marks the end. If the data fills raw_ exactly, one more read gets 0
            // bytes and sets this.
            rawDone_ = got < raw_.size();
        }
        if (rawBegin_ == rawEnd_) {
            ended_ = true;
            return FaultOf(framer_.End(piece_));
        }
        std::size_t used = 0;
        if (Failure fault = FaultOf(framer_.Update({raw_.data() + rawBegin_, rawEnd_ - rawBegin_}, used, piece_));
            fault != Failure::None)
            return fault;
        // The framer may take only part of the raw bytes, so the rest stays for the next turn of
        // the loop.
        rawBegin_ += used;
    }
    return Failure::None;
}

Failure DecryptedData::Fill(unsigned char* out, std::size_t count, std::size_t& got)
{
    got = 0;
    while (got < count) {
        if (Failure fault = Next(); fault != Failure::None)
            return fault;
        if (piece_.empty())
            break;
        const std::size_t n = std::min(count - got, piece_.size());
        std::memcpy(out + got, piece_.data(), n);
        piece_ = piece_.subspan(n);
        got += n;
    }
    return Failure::None;
}

} // namespace zarn::stream
