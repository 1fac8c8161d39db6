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

// Whole records out of data that arrives in pieces: what follows the last
// whole record of one piece is carried into the next.
//
// Typical use:
//     RecordSplitter records;
//     buffer = records.Carried() then more data;  (TakeCarried)
//     records.Update(buffer, limit, starts, used) ... decode each record ...
//     at the end of the data: records.End() is false when a record was cut.
class RecordSplitter {
public:
    enum class Result { Whole, TooLong };

    // Copies the carried bytes to the front of `buffer`, which must hold them; their count.
    std::size_t TakeCarried(std::span<unsigned char> buffer) const;
    std::size_t Carried() const { return carried_.size(); }

    // Finds the whole records at the start of `bytes`, at most `limit`:
    // `starts` gets their offsets, `used` the bytes they take; the rest is
    // carried. TooLong for a record longer than RecordLimit.
    [[nodiscard]] Result Update(std::span<const unsigned char> bytes, std::size_t limit,
                                std::vector<std::size_t>& starts, std::size_t& used);
    // True when no byte is carried: the data ended at a record's end.
    [[nodiscard]] bool End() const { return carried_.empty(); }

private:
    std::vector<unsigned char> carried_;
};

} // namespace zarn
