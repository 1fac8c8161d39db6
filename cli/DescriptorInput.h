#pragma once
// An input stream buffer over a file descriptor that gives up when a stop is
// requested: a read interrupted by a signal ends the input instead of being
// restarted, so a command waiting on a pipe stops at once. A failed read puts
// the stream in its bad state.

#include <streambuf>
#include <vector>

#include "platform/Descriptor.h"

namespace zarn::cli {

class DescriptorInput : public std::streambuf {
public:
    // Reads `fd`; closes it at the end when `owned`.
    explicit DescriptorInput(int fd, bool owned = false);
    DescriptorInput(const DescriptorInput&) = delete;
    DescriptorInput& operator=(const DescriptorInput&) = delete;

protected:
    int_type underflow() override;

private:
    int fd_;
    platform::Descriptor owned_;  // the descriptor when it is closed at the end
    std::vector<char> buffer_;
};

} // namespace zarn::cli
