// Arbitrary bytes as a coded block, decoded into destinations of exactly the
// capacity given; and as a plain block, coded and decoded back, the coding
// compared with the step-by-step encoder.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/BlockCodec.h"
#include "codec/Constants.h"
#include "support/ReferenceCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zarn;
    const std::span<const std::uint8_t> input(data, size);
    for (std::size_t capacity : {BufferSize, size / 2, size * 4}) {
        std::vector<std::uint8_t> out(capacity);
        auto n = DecompressBlock(input, out);
        if (n && *n > capacity)
            __builtin_trap();
    }

    if (size > ChunkSize)
        return 0;
    std::vector<std::uint8_t> coded(size + CompressSlack);
    const std::size_t c = CompressBlock(input, coded);
    if (c < 1 || c > size + 1)
        __builtin_trap();
    coded.resize(c);
    if (coded != test::ReferenceCompress(std::vector<std::uint8_t>(data, data + size)))
        __builtin_trap();
    std::vector<std::uint8_t> back(size);
    auto n = DecompressBlock(coded, back);
    if (!n || *n != size || !std::equal(back.begin(), back.end(), data))
        __builtin_trap();
    return 0;
}
