#include "cli/DescriptorInput.h"

#include <ios>

#include "platform/Interrupt.h"

namespace zarn::cli {

DescriptorInput::DescriptorInput(int fd, bool owned) : fd_(fd), owned_(owned ? fd : -1), buffer_(256 * 1024) {}

DescriptorInput::int_type DescriptorInput::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    long n = platform::ReadUnlessStopped(fd_, buffer_.data(), buffer_.size());
    // The stream turns this into its bad state: a failed read, not an end.
    if (n < 0)
        throw std::ios_base::failure("read");
    if (n == 0)
        return traits_type::eof();
    setg(buffer_.data(), buffer_.data(), buffer_.data() + n);
    return traits_type::to_int_type(*gptr());
}

} // namespace zarn::cli
