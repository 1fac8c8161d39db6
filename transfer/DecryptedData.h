#pragma once
// The data of method 3 as the decoder consumes it: the prefix read, the key
// derived once, then the chunks opened in order. A chunk is the last one when
// no byte follows it, so the raw bytes are read a little ahead.

#include <vector>

#include "codec/Encryption.h"
#include "codec/ZarnHeader.h"
#include "transfer/DataSource.h"

namespace zarn::stream {

class DecryptedData final : public DataSource {
public:
    explicit DecryptedData(SourceBytes& source) : source_(source) {}

    // Reads the prefix and derives the key; `header` is the header as stored.
    // A prefix cut short is Damaged, a failing first chunk later WrongPassphrase.
    [[nodiscard]] Fault Start(std::span<const std::uint8_t> passphrase, const ZarnHeader& header);
    Fault Fill(unsigned char* out, std::size_t count, std::size_t& got) override;

private:
    [[nodiscard]] Fault ReadAhead();
    [[nodiscard]] Fault OpenNext(std::span<std::uint8_t> into, std::size_t& opened);

    SourceBytes& source_;
    Opener opener_;
    SecretBytes piece_;
    std::size_t pieceBegin_ = 0;
    std::size_t pieceEnd_ = 0;
    std::vector<unsigned char> raw_;
    std::size_t rawBegin_ = 0;
    std::size_t rawEnd_ = 0;
    bool rawDone_ = false;  // the source has no bytes beyond raw_
    bool ended_ = false;    // the final chunk is open
};

} // namespace zarn::stream
