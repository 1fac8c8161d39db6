#include "transfer/SourceBytes.h"

#include "platform/Interrupt.h"

namespace zarn::stream {

SourceBytes::SourceBytes(Input& input, bool uuencoded) : input_(input)
{
    if (uuencoded)
        text_.emplace(input);
}

Fault SourceBytes::Start()
{
    if (!text_)
        return Fault::None;
    std::string name;
    switch (text_->ReadBeginLine(name)) {
    case UuTextReader::Start::Begun: return Fault::None;
    case UuTextReader::Start::ReadFailed: return Fault::Read;
    default: return Fault::DamagedUuencode;
    }
}

Fault SourceBytes::Fill(unsigned char* buffer, std::size_t count, std::size_t& got)
{
    got = 0;
    while (got < count) {
        std::int64_t n = text_ ? text_->Read(buffer + got, count - got) : input_.Read(buffer + got, count - got);
        if (n == 0)
            break;
        if (n == -2)
            return Fault::DamagedUuencode;
        if (n < 0)
            return Fault::Read;
        got += static_cast<std::size_t>(n);
        if (!text_)
            consumed_ += n;
    }
    return Fault::None;
}

Fault SourceBytes::TextFirst(Fault fault)
{
    const bool dataFault = fault != Fault::None && fault != Fault::Interrupted && fault != Fault::Write;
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
            return Fault::DamagedUuencode;
        if (n < 0)
            return Fault::Read;
    }
}

} // namespace zarn::stream
