#pragma once
// The records of compressed data, nothing before, between or after them:
//   offset  size  meaning
//   0       2     c, the coded block's length, low byte first
//   2       c     the coded block, from ChunkSize source bytes (fewer in the last)
// Example: the one-byte file "A" is the data 02 00 77 41.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "codec/Constants.h"
#include "codec/Encryption.h"

namespace zarn {

inline constexpr std::size_t RecordHeadSize = 2;
// No record written is longer; a longer one is not of this program.
inline constexpr std::size_t RecordLimit = BufferSize;

// Codes `block` (at most ChunkSize bytes) as one record into `out`, which
// holds at least RecordHeadSize + block.size() + CompressSlack bytes; the
// record's length.
std::size_t WriteRecord(std::span<const unsigned char> block, std::span<unsigned char> out);

// The head of a record with a coded block of `length` bytes.
void PutRecordHead(std::size_t length, unsigned char* head);
// The coded block's length a head states.
inline std::size_t RecordLength(const unsigned char* head) { return head[0] | (std::size_t {head[1]} << 8); }

// Whole records out of data that arrives in pieces of any size: the bytes
// after the records handed out are held for the next piece.
//
// Typical use:
//     RecordDecoder records;
//     for each piece: records.Update(piece, limit, starts) ... restore each record of piece ...
//     at the end of the data: records.End() is false when a record was cut.
class RecordDecoder {
public:
    enum class Result { Whole, TooLong };

    // Puts the bytes held in front of `data`, then keeps in `data` its first
    // whole records, at most `limit`, and holds the rest; `starts` gets their
    // offsets. TooLong for a record longer than RecordLimit.
    [[nodiscard]] Result Update(SecretVector& data, std::size_t limit, std::vector<std::size_t>& starts);
    std::size_t Held() const { return held_.size(); }
    // True when no byte is held: the data ended at a record's end.
    [[nodiscard]] bool End() const { return held_.empty(); }

private:
    SecretVector held_;
};

} // namespace zarn
