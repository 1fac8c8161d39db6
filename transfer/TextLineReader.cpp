/*
 * Cuts a byte stream into lines inside one buffer: ReadTextLine has Fill top up the bytes between
 * begin_ and end_, then takes one line from at most LineWindow of them. A failed or interrupted
 * Fill ends the call with -1. begin_ and position_ advance together, except after a last line
 * without LF.
 */
#include "transfer/TextLineReader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "codec/Constants.h"
#include "platform/Interrupt.h"

namespace zarn {

TextLineReader::TextLineReader(platform::FileHandle& file)
    : TextLineReader([&file](void* buffer, std::size_t count) { return file.Read(buffer, count); }, BufferSize)
{
}

TextLineReader::TextLineReader(ReadFunction read, std::size_t blockSize)
    : read_(std::move(read)), buffer_(std::max(blockSize, BufferSize))
{
}

bool TextLineReader::Fill()
{
    if (end_ - begin_ >= LineWindow || atEnd_)
        return true;
    // Moving the unread tail to the front leaves room for a whole window however far begin_ has
    // come.
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    while (end_ < LineWindow && !atEnd_) {
        if (platform::StopRequested())
            return false;
        std::int64_t n = read_(buffer_.data() + end_, buffer_.size() - end_);
        if (n < 0)
            return false;
        // A short read, as from a pipe, just loops for more; 0 bytes mean the end.
        atEnd_ = n == 0;
        end_ += static_cast<std::size_t>(n);
    }
    return true;
}

int TextLineReader::ReadTextLine(TextLine& line)
{
    line.length = 0;
    line.bytes[0] = 0;
    if (!Fill())
        return -1;
    const unsigned char* window = buffer_.data() + begin_;
    std::size_t size = std::min(end_ - begin_, LineWindow);
    if (size == 0)
        return 0;
    auto* lf = static_cast<const unsigned char*>(std::memchr(window, '\n', size));
    std::size_t taken = lf ? static_cast<std::size_t>(lf - window) : size;
    // Bytes up to the first CR go in one copy; a line usually has none or one at its end.
    auto* cr = static_cast<const unsigned char*>(std::memchr(window, '\r', taken));
    std::size_t plain = cr ? static_cast<std::size_t>(cr - window) : taken;
    std::memcpy(line.bytes.data(), window, plain);
    // For "ab\rc" before the LF, plain is 2 and the result "abc" has length 3, while begin_ moves
    // on by 5.
    unsigned char* out = std::remove_copy(window + plain, window + taken, line.bytes.data() + plain, '\r');
    line.length = static_cast<std::size_t>(out - line.bytes.data());
    *out = 0;
    if (lf) {
        begin_ += taken + 1;
        position_ += static_cast<std::int64_t>(taken + 1);
        return static_cast<int>(line.length);
    }
    begin_ += size;
    // A last line of 10 bytes without LF still moves position_ by 255 and returns 254; line.length
    // holds the real 10.
    position_ += static_cast<std::int64_t>(LineWindow);
    return static_cast<int>(LineWindow - 1);
}

} // namespace zarn
