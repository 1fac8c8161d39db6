#include "codec/UuTextDecoder.h"

#include <algorithm>
#include <cstring>

namespace zarn {

static_assert(1 + UuDecodeReach <= LineWindow, "a data line is decoded within its line");

bool TextLines::Take(std::span<const unsigned char>& text, bool end, TextLine& line)
{
    const std::size_t added = std::min(LineWindow - kept_, text.size());
    if (kept_ == 0 && (added == LineWindow || end)) {
        text = text.subspan(Split(text.first(added), line));
        return true;
    }
    // The window from the kept bytes on, topped up from `text`.
    if (added > 0)
        std::memcpy(window_.data() + kept_, text.data(), added);
    if (kept_ + added < LineWindow && !end) {
        kept_ += added;
        text = {};
        return false;
    }
    const std::size_t used = Split({window_.data(), kept_ + added}, line);
    if (used < kept_) {
        std::memmove(window_.data(), window_.data() + used, kept_ - used);
        kept_ -= used;
        return true;
    }
    text = text.subspan(used - kept_);
    kept_ = 0;
    return true;
}

std::size_t TextLines::Split(std::span<const unsigned char> window, TextLine& line)
{
    line.length = 0;
    line.bytes[0] = 0;
    if (window.empty())
        return 0;
    const unsigned char* bytes = window.data();
    const auto* lf = static_cast<const unsigned char*>(std::memchr(bytes, '\n', window.size()));
    const std::size_t taken = lf ? static_cast<std::size_t>(lf - bytes) : window.size();
    // Bytes up to the first CR go in one copy; a line usually has none or one at its end.
    const auto* cr = static_cast<const unsigned char*>(std::memchr(bytes, '\r', taken));
    const std::size_t plain = cr ? static_cast<std::size_t>(cr - bytes) : taken;
    std::memcpy(line.bytes.data(), bytes, plain);
    unsigned char* out = std::remove_copy(bytes + plain, bytes + taken, line.bytes.data() + plain, '\r');
    line.length = static_cast<std::size_t>(out - line.bytes.data());
    *out = 0;
    position_ += static_cast<std::int64_t>(lf ? taken + 1 : LineWindow);
    return lf ? taken + 1 : window.size();
}

UuTextDecoder::Line UuTextDecoder::Take(std::span<const unsigned char>& text, bool end)
{
    while (state_ == Line::More) {
        if (!begun_ && lines_.Position() >= reach_) {
            state_ = Line::NotUuencoded;
            break;
        }
        if (!lines_.Take(text, end, line_))
            return Line::More;
        if (!begun_) {
            switch (UuBeginSearch().Take(line_, name_)) {
            case UuBeginSearch::Line::Passed: continue;
            case UuBeginSearch::Line::NotUuencoded: state_ = Line::NotUuencoded; continue;
            case UuBeginSearch::Line::Begun: begun_ = true; return Line::Begin;
            }
        }
        switch (body_.Take(line_)) {
        case UuBodyDecoder::Line::Terminator: continue;
        case UuBodyDecoder::Line::Data: return Line::Data;
        case UuBodyDecoder::Line::End: state_ = Line::End; break;
        case UuBodyDecoder::Line::Damaged: state_ = Line::Damaged; break;
        }
    }
    return state_;
}

} // namespace zarn
