#include "codec/Records.h"

#include <algorithm>

#include "codec/BlockCodec.h"

namespace zarn {

void PutRecordHead(std::size_t length, unsigned char* head)
{
    head[0] = static_cast<unsigned char>(length);
    head[1] = static_cast<unsigned char>(length >> 8);
}

std::size_t WriteRecord(std::span<const unsigned char> block, std::span<unsigned char> out)
{
    const std::size_t c = CompressBlock(block, out.subspan(RecordHeadSize));
    PutRecordHead(c, out.data());
    return RecordHeadSize + c;
}

std::size_t RecordSplitter::TakeCarried(std::span<unsigned char> buffer) const
{
    std::copy(carried_.begin(), carried_.end(), buffer.begin());
    return carried_.size();
}

RecordSplitter::Result RecordSplitter::Update(std::span<const unsigned char> bytes, std::size_t limit,
                                              std::vector<std::size_t>& starts, std::size_t& used)
{
    starts.clear();
    std::size_t at = 0;
    Result result = Result::Whole;
    while (starts.size() < limit && bytes.size() - at >= RecordHeadSize) {
        const std::size_t c = RecordLength(bytes.data() + at);
        if (c > RecordLimit) {
            result = Result::TooLong;
            break;
        }
        if (bytes.size() - at - RecordHeadSize < c)
            break;
        starts.push_back(at);
        at += RecordHeadSize + c;
    }
    carried_.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
    used = at;
    return result;
}

} // namespace zarn
