#pragma once
// The data of methods 3 and 4 as the decoder consumes it: the prefix read, the
// key found once, then the chunks opened in order by the one framer, the
// plaintext held in wiped memory.

#include <vector>

#include "codec/EncryptionFramer.h"
#include "codec/ZarnHeader.h"
#include "transfer/DataSource.h"
#include "transfer/FileKeys.h"

namespace zarn::stream {

class DecryptedData final : public DataSource {
public:
    explicit DecryptedData(SourceBytes& source) : source_(source) {}

    // Reads the prefix and finds the key; `header` is the header as read
    // (texts plain). A prefix cut short is Damaged, a failing first chunk of
    // method 3 later WrongPassphrase.
    [[nodiscard]] Failure Start(const FileKeys& keys, const ZarnHeader& header);
    Failure Fill(unsigned char* out, std::size_t count, std::size_t& got) override;
    // The sealed metadata, once read.
    const DecryptFramer& Framer() const { return framer_; }

private:
    // Opens the next piece into piece_; false at the end of the data.
    [[nodiscard]] Failure Next();

    SourceBytes& source_;
    DecryptFramer framer_;
    std::span<const std::uint8_t> piece_;
    std::vector<unsigned char> raw_;
    std::size_t rawBegin_ = 0;
    std::size_t rawEnd_ = 0;
    bool rawDone_ = false;  // the source has no bytes beyond raw_
    bool ended_ = false;    // the final chunk is open
};

} // namespace zarn::stream
