/*
 * Hands out a source's data in counts the caller picks, either straight from the input or decoded
 * piece by piece from uuencoded text. ReadText refills a single piece that Start, Fill and
 * TextFirst all advance through. Start comes first, as it alone reports a missing begin line, and
 * TextFirst comes last, as it overwrites decoded bytes not yet taken.
 */
#include "transfer/SourceBytes.h"

#include <algorithm>
#include <cstring>

#include "platform/Interrupt.h"

namespace zarn::stream {

SourceBytes::SourceBytes(Input& input, bool uuencoded) : input_(input)
{
    if (!uuencoded)
        return;
    text_.emplace();
    pieces_.emplace(*text_, IoSize, [&input](void* buffer, std::size_t count) { return input.Read(buffer, count); });
}

void SourceBytes::ReadText()
{
    taken_ = 0;
    (void)pieces_->Fill(piece_);
    text_->Decode(piece_);
}

Failure SourceBytes::Start()
{
    while (text_ && !text_->Begun() && !text_->Over() && piece_.ending == Failure::None)
        ReadText();
    if (!text_ || text_->Begun())
        return Failure::None;
    return piece_.ending == Failure::Read ? Failure::Read : Failure::DamagedUuencode;
}

Failure SourceBytes::Fill(unsigned char* buffer, std::size_t count, std::size_t& got)
{
    got = 0;
    // The order of the tests matters: bytes already decoded go out before the piece's ending is
    // reported, so on a fault `got` still counts what was copied.
    while (got < count) {
        if (!text_) {
            const std::int64_t n = input_.Read(buffer + got, count - got);
            if (n < 0)
                return Failure::Read;
            if (n == 0)
                break;
            got += static_cast<std::size_t>(n);
            consumed_ += n;
        } else if (taken_ < piece_.bytes.size()) {
            const std::size_t n = std::min(count - got, piece_.bytes.size() - taken_);
            std::memcpy(buffer + got, piece_.bytes.data() + taken_, n);
            taken_ += n;
            got += n;
        } else if (piece_.ending != Failure::None) {
            return piece_.ending;
        } else if (text_->Over()) {
            break;
        } else {
            ReadText();
        }
    }
    return Failure::None;
}

Failure SourceBytes::TextFirst(Failure fault)
{
    // Interrupted and Write say nothing about the data, so they are returned without reading on.
    const bool dataFault = fault != Failure::None && fault != Failure::Interrupted && fault != Failure::Write;
    if (!text_ || !dataFault || platform::StopRequested())
        return fault;
    if (auto* replay = dynamic_cast<ReplayInput*>(&input_))
        replay->StopRecording();
    while (piece_.ending == Failure::None && !text_->Over())
        ReadText();
    return piece_.ending == Failure::None ? fault : piece_.ending;
}

} // namespace zarn::stream
