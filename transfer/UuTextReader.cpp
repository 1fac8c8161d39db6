#include "transfer/UuTextReader.h"

#include <algorithm>
#include <cstring>

#include "transfer/BeginLine.h"

namespace zarn::stream {

UuTextReader::UuTextReader(Input& input, std::int64_t searchLimit)
    : input_(input), searchLimit_(searchLimit),
      lines_(
          [this](void* buffer, std::size_t count) -> std::int64_t { return input_.Read(buffer, count); },
          IoSize)
{
}

UuTextReader::Start UuTextReader::ReadBeginLine(std::string& name)
{
    for (;;) {
        // A begin line must start within the reach, as for the steps.
        if (lines_.Position() >= searchLimit_)
            return Start::NotUuencoded;
        int got = lines_.ReadTextLine(line_);
        if (got < 0)
            return Start::ReadFailed;
        if (got == 0)
            return Start::NotUuencoded;
        if (!line_.EmptyAsString())
            break;
    }
    if (!StartsWithNoCase(line_, "begin ") || !BeginLineName(line_, name))
        return Start::NotUuencoded;
    searchLimit_ = INT64_MAX;
    return Start::Begun;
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
        std::size_t n = line_.EmptyAsString() ? 0 : UuValue(line_.bytes[0]);
        if (n == 0) {
            if (lines_.ReadTextLine(line_) < 0) {
                state_ = -1;
                break;
            }
            state_ = StartsWithNoCase(line_, "end") ? 1 : -2;
            break;
        }
        // Positions past the line's end read as zero bits.
        std::size_t needed = 1 + UuGroupChars(n);
        if (line_.length < needed)
            std::fill(line_.bytes.begin() + static_cast<std::ptrdiff_t>(line_.length),
                      line_.bytes.begin() + static_cast<std::ptrdiff_t>(needed), ' ');
        if (count - done >= UuDecodeReach) {
            DecodeUuLine(line_.bytes.data() + 1, n, buffer + done);
            done += n;
        } else {
            DecodeUuLine(line_.bytes.data() + 1, n, pending_.data());
            pendingBegin_ = 0;
            pendingEnd_ = n;
        }
    }
    if (done > 0)
        return static_cast<std::int64_t>(done);
    return state_ < 0 ? state_ : 0;
}

} // namespace zarn::stream
