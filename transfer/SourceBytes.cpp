#include "transfer/SourceBytes.h"

#include "platform/Interrupt.h"

namespace zarn::stream {

SourceBytes::SourceBytes(Input& input, bool uuencoded) : input_(input)
{
    if (uuencoded)
        text_.emplace(input);
}

Failure SourceBytes::Start()
{
    if (!text_)
        return Failure::None;
    std::string name;
    switch (text_->ReadBeginLine(name)) {
    case UuTextReader::Start::Begun: return Failure::None;
    case UuTextReader::Start::ReadFailed: return Failure::Read;
    default: return Failure::DamagedUuencode;
    }
}

Failure SourceBytes::Fill(unsigned char* buffer, std::size_t count, std::size_t& got)
{
    got = 0;
    while (got < count) {
        std::int64_t n = text_ ? text_->Read(buffer + got, count - got) : input_.Read(buffer + got, count - got);
        if (n == 0)
            break;
        if (n == -2)
            return Failure::DamagedUuencode;
        if (n < 0)
            return Failure::Read;
        got += static_cast<std::size_t>(n);
        if (!text_)
            consumed_ += n;
    }
    return Failure::None;
}

Failure SourceBytes::TextFirst(Failure fault)
{
    const bool dataFault = fault != Failure::None && fault != Failure::Interrupted && fault != Failure::Write;
    if (!text_ || !dataFault || platform::StopRequested())
        return fault;
    if (auto* replay = dynamic_cast<ReplayInput*>(&input_))
        replay->StopRecording();
    unsigned char rest[4096];
    for (;;) {
        std::int64_t n = text_->Read(rest, sizeof rest);
        if (n == 0)
            return fault;
        if (n == -2)
            return Failure::DamagedUuencode;
        if (n < 0)
            return Failure::Read;
    }
}

} // namespace zarn::stream
