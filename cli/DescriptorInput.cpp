#include "cli/DescriptorInput.h"

#include <cerrno>
#include <ios>
#include <unistd.h>

#include "platform/Interrupt.h"

namespace zarn::cli {

DescriptorInput::DescriptorInput(int fd, bool owned) : fd_(fd), owned_(owned), buffer_(256 * 1024) {}

DescriptorInput::~DescriptorInput()
{
    if (owned_ && fd_ >= 0)
        ::close(fd_);
}

DescriptorInput::int_type DescriptorInput::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    for (;;) {
        if (platform::StopRequested())
            return traits_type::eof();
        ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
        if (n > 0) {
            setg(buffer_.data(), buffer_.data(), buffer_.data() + n);
            return traits_type::to_int_type(*gptr());
        }
        if (n == 0)
            return traits_type::eof();
        // The stream turns this into its bad state: a failed read, not an end.
        if (errno != EINTR)
            throw std::ios_base::failure("read");
    }
}

} // namespace zarn::cli
