#pragma once
// The bytes of a uuencoded text, decoded as they are read: blank lines and
// lines opening with a byte 0 before the begin line are passed over, data
// lines are decoded, the terminator must be followed by "end".

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "transfer/TextLineReader.h"
#include "codec/UuLineCodec.h"
#include "transfer/StreamIo.h"

namespace zarn::stream {

class UuTextReader {
public:
    // Reads `input` from its start; gives up the search for the begin line
    // when none starts within the first `searchLimit` bytes.
    explicit UuTextReader(Input& input, std::int64_t searchLimit = INT64_MAX);

    enum class Start { Begun, NotUuencoded, ReadFailed };
    // Reads up to and including the begin line; `name` gets its name.
    [[nodiscard]] Start ReadBeginLine(std::string& name);

    // Decodes 1 to `count` bytes into `buffer`: the count, 0 at the end of a
    // sound text, -1 after a failed read, -2 for a damaged text.
    [[nodiscard]] std::int64_t Read(unsigned char* buffer, std::size_t count);

    // The bytes of text read so far.
    std::int64_t Position() const { return lines_.Position(); }

private:
    Input& input_;
    std::int64_t searchLimit_;
    TextLineReader lines_;
    TextLine line_;
    UuBodyDecoder body_;
    std::array<unsigned char, UuDecodeReach> pending_ {};
    std::size_t pendingBegin_ = 0;
    std::size_t pendingEnd_ = 0;
    int state_ = 0;  // 0 data, 1 end of a sound text, -1 read failed, -2 damaged
};

} // namespace zarn::stream
