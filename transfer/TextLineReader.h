#pragma once
// Reads a text file line by line through a 255-byte window, the way the
// uudecoder expects: lines end at LF, every CR is dropped, and a line longer
// than the window is taken as several lines. The file is read in blocks of
// BufferSize, never once per line.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "codec/UuText.h"
#include "platform/Files.h"

namespace zarn {

class TextLineReader {
public:
    // Reads `file` from its current position, which must be its start.
    explicit TextLineReader(platform::FileHandle& file);
    // Reads through `read` (the count read, 0 at the end, -1 on failure) in
    // blocks of `blockSize` bytes (at least BufferSize).
    using ReadFunction = std::function<std::int64_t(void* buffer, std::size_t count)>;
    TextLineReader(ReadFunction read, std::size_t blockSize);

    // -1 when a read fails; 0 for an empty line or the end of the text; the
    // count of bytes in `line` when an LF ended it; 254 when the window of 255
    // bytes holds no LF (the next line then starts 255 bytes further on).
    [[nodiscard]] int ReadTextLine(TextLine& line);

    // The offset just past the last line read; past the end of the file after
    // a last line without LF.
    std::int64_t Position() const { return position_; }

private:
    // Makes at least a window's worth of bytes available, unless the file ends first.
    bool Fill();

    ReadFunction read_;
    std::vector<unsigned char> buffer_;
    std::size_t begin_ = 0;  // the byte at position_
    std::size_t end_ = 0;
    std::int64_t position_ = 0;
    bool atEnd_ = false;
};

} // namespace zarn
