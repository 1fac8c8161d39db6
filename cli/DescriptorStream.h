#pragma once
// An output stream buffer over a file descriptor that tells a closed pipe
// (EPIPE) from other write errors: it notes the broken pipe, and the stream
// fails either way.

#include <array>
#include <streambuf>

namespace zarn::cli {

class DescriptorBuffer final : public std::streambuf {
public:
    explicit DescriptorBuffer(int fd);
    ~DescriptorBuffer() override;
    DescriptorBuffer(const DescriptorBuffer&) = delete;
    DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize count) override;
    int sync() override;

private:
    // Writes the buffered bytes; false after a failed write.
    bool Drain();
    bool WriteAll(const char* data, std::size_t count);

    int fd_;
    bool failed_ = false;
    std::array<char, 65536> buffer_ {};
};

} // namespace zarn::cli
