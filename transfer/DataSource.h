#pragma once
// The data behind a header as the decoder consumes it, in large reads: the
// source's bytes as they are, descrambled, or decrypted.

#include <cstddef>
#include <cstdint>
#include <span>

#include "codec/Scrambling.h"
#include "transfer/SourceBytes.h"
#include "transfer/Failure.h"

namespace zarn::stream {

class DataSource {
public:
    virtual ~DataSource() = default;
    // Reads until `count` bytes or the end of the data; `got` holds the count.
    [[nodiscard]] virtual Failure Fill(unsigned char* out, std::size_t count, std::size_t& got) = 0;
};

// The source's bytes, descrambled by `scrambler` (past its check bytes) when scrambled.
class DescrambledData final : public DataSource {
public:
    DescrambledData(SourceBytes& source, bool scrambled, const Scrambler& scrambler)
        : source_(source), scrambled_(scrambled), scrambler_(scrambler)
    {
    }
    Failure Fill(unsigned char* out, std::size_t count, std::size_t& got) override;
    // Leaves the generator where the bytes read so far leave it.
    void End() const { scrambler_.End(); }

private:
    SourceBytes& source_;
    bool scrambled_;
    Scrambler scrambler_;
};

} // namespace zarn::stream
