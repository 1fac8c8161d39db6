/*
 * Turns uuencoded text into bytes in two stages that share lines_: ReadBeginLine consumes the text
 * through the begin line, then Read decodes what follows, so it must come second. Decoded lines go
 * straight to the caller or wait in pending_, and state_ keeps how the body ended.
 */
#include "transfer/UuTextReader.h"

#include <algorithm>
#include <cstring>


namespace zarn::stream {

// The lambda holds this, so a copied or moved reader would still read through the original object.
UuTextReader::UuTextReader(Input& input, std::int64_t searchLimit)
    : input_(input), searchLimit_(searchLimit),
      lines_(
          [this](void* buffer, std::size_t count) -> std::int64_t { return input_.Read(buffer, count); },
          IoSize)
{
}

UuTextReader::Start UuTextReader::ReadBeginLine(std::string& name)
{
    const UuBeginSearch search;
    for (;;) {
        // A begin line must start within the reach, as for the steps.
        if (lines_.Position() >= searchLimit_)
            return Start::NotUuencoded;
        // The limit bounds where a line starts, not where it ends: with a limit of 512, a begin
        // line at offset 511 is still read whole.
        int got = lines_.ReadTextLine(line_);
        if (got < 0)
            return Start::ReadFailed;
        switch (search.Take(line_, name)) {
        case UuBeginSearch::Line::Passed: continue;
        case UuBeginSearch::Line::NotUuencoded: return Start::NotUuencoded;
        case UuBeginSearch::Line::Begun: break;
        }
        searchLimit_ = INT64_MAX;
        return Start::Begun;
    }
}

std::int64_t UuTextReader::Read(unsigned char* buffer, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        if (pendingBegin_ < pendingEnd_) {
            std::size_t n = std::min(count - done, pendingEnd_ - pendingBegin_);
            std::memcpy(buffer + done, pending_.data() + pendingBegin_, n);
            pendingBegin_ += n;
            done += n;
            continue;
        }
        if (state_ != 0)
            break;
        if (lines_.ReadTextLine(line_) < 0) {
            state_ = -1;
            break;
        }
        const UuBodyDecoder::Line kind = body_.Take(line_);
        if (kind == UuBodyDecoder::Line::Terminator)
            continue;
        if (kind != UuBodyDecoder::Line::Data) {
            state_ = kind == UuBodyDecoder::Line::End ? 1 : -2;
            break;
        }
        const std::size_t n = body_.Count();
        // Decode gets room for UuDecodeReach bytes whatever Count says; with less left, the line
        // goes through pending_, which is empty by now.
        if (count - done >= UuDecodeReach) {
            body_.Decode(line_, buffer + done);
            done += n;
        } else {
            body_.Decode(line_, pending_.data());
            pendingBegin_ = 0;
            pendingEnd_ = n;
        }
    }
    // Bytes decoded before an ending go out first: 90 bytes ahead of a damaged line return 90, and
    // the next call returns -2.
    if (done > 0)
        return static_cast<std::int64_t>(done);
    return state_ < 0 ? state_ : 0;
}

} // namespace zarn::stream
