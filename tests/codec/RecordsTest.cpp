#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "codec/BlockCodec.h"
#include "codec/Records.h"

namespace zarn::test {
namespace {

using Bytes = std::vector<unsigned char>;

Bytes Records(const Bytes& data)
{
    Bytes out;
    for (std::size_t at = 0; at < data.size(); at += ChunkSize) {
        const std::size_t n = std::min(ChunkSize, data.size() - at);
        Bytes record(RecordHeadSize + n + CompressSlack);
        record.resize(WriteRecord({data.data() + at, n}, record));
        out.insert(out.end(), record.begin(), record.end());
    }
    return out;
}

// Splits `records` fed in pieces of `piece` bytes, then empty pieces while
// whole records are held; the data restored, or nothing when the decoder
// refused them.
std::optional<Bytes> Restore(const Bytes& records, std::size_t piece, std::size_t limit)
{
    RecordDecoder decoder;
    Bytes restored;
    SecretVector data;
    std::size_t at = 0;
    for (;;) {
        const std::size_t n = std::min(piece, records.size() - at);
        data.assign(records.begin() + static_cast<std::ptrdiff_t>(at),
                    records.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
        std::vector<std::size_t> starts;
        if (decoder.Update(data, limit, starts) == RecordDecoder::Result::TooLong)
            return std::nullopt;
        for (std::size_t start : starts) {
            Bytes block(BufferSize);
            auto got = DecompressBlock({data.data() + start + RecordHeadSize, RecordLength(data.data() + start)},
                                       block);
            if (!got)
                return std::nullopt;
            restored.insert(restored.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(*got));
        }
        if (n == 0 && starts.empty())
            break;
    }
    if (!decoder.End())
        return std::nullopt;
    return restored;
}

TEST(Records, OneByteIsTheRecordOfTheFormat)
{
    EXPECT_EQ(Records({'A'}), (Bytes {0x02, 0x00, 0x77, 0x41}));
}

TEST(Records, AnyPieceSizeAndRecordLimitRestoresTheData)
{
    Bytes data(3 * ChunkSize + 17);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i % 251 < 100 ? 'a' : i * 31);
    const Bytes records = Records(data);
    for (std::size_t piece : {std::size_t {1}, std::size_t {2}, std::size_t {3}, std::size_t {4096}, records.size()})
        for (std::size_t limit : {std::size_t {1}, std::size_t {36}}) {
            SCOPED_TRACE(std::to_string(piece) + " " + std::to_string(limit));
            EXPECT_EQ(Restore(records, piece, limit), data);
        }
    EXPECT_EQ(Restore({}, 10, 1), Bytes {});
}

TEST(Records, CutAndOverlongRecordsAreRefused)
{
    const Bytes records = Records(Bytes(ChunkSize + 5, 'z'));
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"cut in the second record's body", Bytes(records.begin(), records.end() - 1)},
        {"cut in a head", Bytes(records.begin(), records.end() - (records.size() - RecordLength(records.data()) - 3))},
        {"a lone byte after the records", [&] { Bytes b = records; b.push_back(0); return b; }()},
        {"longer than any written", {0x31, 0x75, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::size_t piece : {std::size_t {1}, std::size_t {7}, std::size_t {100000}})
            EXPECT_EQ(Restore(c.bytes, piece, 36), std::nullopt);
    }
}

} // namespace
} // namespace zarn::test
