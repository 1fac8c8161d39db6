#pragma once
// The data behind a header as the decoder consumes it, in large reads: the
// source's bytes as they are, descrambled, or decrypted.

#include <cstddef>
#include <cstdint>
#include <span>

#include "transfer/SourceBytes.h"
#include "transfer/StreamFaults.h"

namespace zarn::stream {

class DataSource {
public:
    virtual ~DataSource() = default;
    // Reads until `count` bytes or the end of the data; `got` holds the count.
    [[nodiscard]] virtual Fault Fill(unsigned char* out, std::size_t count, std::size_t& got) = 0;
};

// The source's bytes, descrambled with the generator from `seed` when scrambled.
class DescrambledData final : public DataSource {
public:
    DescrambledData(SourceBytes& source, bool scrambled, std::uint32_t seed)
        : source_(source), scrambled_(scrambled), seed_(seed)
    {
    }
    Fault Fill(unsigned char* out, std::size_t count, std::size_t& got) override;
    // The generator's state after the bytes read so far.
    std::uint32_t Seed() const { return seed_; }

private:
    SourceBytes& source_;
    bool scrambled_;
    std::uint32_t seed_;
};

} // namespace zarn::stream
