/*
 * Frames coded blocks with a two-byte length and splits a stream of them at record borders,
 * however the pieces were cut. RecordDecoder carries an unfinished record from one Update to the
 * next, so pieces must come in stream order.
 */
#include "codec/Records.h"

#include "codec/BlockCodec.h"

namespace zarn {

void PutRecordHead(std::size_t length, unsigned char* head)
{
    head[0] = static_cast<unsigned char>(length);
    head[1] = static_cast<unsigned char>(length >> 8);
}

std::size_t WriteRecord(std::span<const unsigned char> block, std::span<unsigned char> out)
{
    // The coded length is known only after compression, so the block goes behind the space for the
    // head, which is filled in afterwards.
    const std::size_t c = CompressBlock(block, out.subspan(RecordHeadSize));
    PutRecordHead(c, out.data());
    return RecordHeadSize + c;
}

RecordDecoder::Result RecordDecoder::Update(SecretVector& data, std::size_t limit, std::vector<std::size_t>& starts)
{
    if (!held_.empty()) {
        held_.insert(held_.end(), data.begin(), data.end());
        data.swap(held_);
    }
    starts.clear();
    std::size_t at = 0;
    Result result = Result::Whole;
    // With the bytes 02 00 77 41 05 00, one record starts at 0, `at` becomes 4, and the last two
    // bytes are held. Whole records before one that is too long are still handed out.
    while (starts.size() < limit && data.size() - at >= RecordHeadSize) {
        const std::size_t c = RecordLength(data.data() + at);
        if (c > RecordLimit) {
            result = Result::TooLong;
            break;
        }
        if (data.size() - at - RecordHeadSize < c)
            break;
        starts.push_back(at);
        at += RecordHeadSize + c;
    }
    // No whole record yet: all is held, in the larger buffer.
    if (at == 0) {
        held_.swap(data);
        data.clear();
        return result;
    }
    held_.assign(data.begin() + static_cast<std::ptrdiff_t>(at), data.end());
    data.resize(at);
    return result;
}

} // namespace zarn
