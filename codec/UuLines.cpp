#include "codec/UuLines.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "codec/UuLineCodec.h"

namespace zarn::stream {

void AppendUuLines(std::span<const unsigned char> head, std::span<const unsigned char> body, std::size_t count,
                   std::vector<unsigned char>& text)
{
    std::size_t used = text.size();
    text.resize(used + (count + UuLineBytes - 1) / UuLineBytes * UuMaxLineText);
    for (std::size_t at = 0; at < count; at += UuLineBytes) {
        const std::size_t n = std::min(UuLineBytes, count - at);
        std::array<unsigned char, UuLineBytes + 3> line {};
        const unsigned char* bytes = line.data();
        if (at >= head.size() && n == UuLineBytes) {
            bytes = body.data() + (at - head.size());
        } else {
            // Across the two pieces, or the short last line: zeros up to a whole group.
            for (std::size_t i = 0; i < n; ++i) {
                std::size_t k = at + i;
                line[i] = k < head.size() ? head[k] : body[k - head.size()];
            }
        }
        used += EncodeUuLine(bytes, n, text.data() + used);
    }
    text.resize(used);
}

} // namespace zarn::stream
