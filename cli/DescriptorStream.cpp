/*
 * Collects output in a fixed buffer and writes it to the descriptor when the buffer overflows, on
 * a flush and at destruction. Writes go through WriteAll, where the first failure sets failed_ for
 * good: after it nothing more reaches the descriptor and each Drain returns false. The descriptor
 * is left open.
 */
#include "cli/DescriptorStream.h"

#include <cstring>

#include "cli/Signals.h"
#include "platform/Descriptor.h"
#include "platform/Files.h"

namespace zarn::cli {

DescriptorBuffer::DescriptorBuffer(int fd) : fd_(fd) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }

DescriptorBuffer::~DescriptorBuffer() { Drain(); }

bool DescriptorBuffer::WriteAll(const char* data, std::size_t count)
{
    if (!failed_ && count > 0 && !platform::WriteDescriptor(fd_, data, count)) {
        if (platform::IsBrokenPipe(platform::FailureReason()))
            NoteBrokenPipe();
        failed_ = true;
    }
    return !failed_;
}

bool DescriptorBuffer::Drain()
{
    const auto count = static_cast<std::size_t>(pptr() - pbase());
    // Only the pointers are reset; the bytes stay in place for WriteAll. Doing it before the write
    // means that bytes which fail to go out are dropped, not tried again.
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return WriteAll(buffer_.data(), count);
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c)
{
    if (!Drain())
        return traits_type::eof();
    // With eof there is no character to store, only the buffer to empty.
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

std::streamsize DescriptorBuffer::xsputn(const char* data, std::streamsize count)
{
    const auto room = static_cast<std::streamsize>(epptr() - pptr());
    if (count <= room) {
        std::memcpy(pptr(), data, static_cast<std::size_t>(count));
        pbump(static_cast<int>(count));
        return count;
    }
    // Large pieces go straight through once the buffer is out.
    if (!Drain() || !WriteAll(data, static_cast<std::size_t>(count)))
        return 0;
    return count;
}

int DescriptorBuffer::sync() { return Drain() ? 0 : -1; }

} // namespace zarn::cli
