/*
 * Checks the checksum first over memory, then over files. The values are held against the standard
 * check value and zlib's own crc32, and injected faults show that a failed open or read reaches
 * the host as one report.
 */
#include "codec/Crc32.h"
#include "transfer/FileCrc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "support/FaultyFiles.h"
#include "support/Recording.h"
#include "support/TestFiles.h"

namespace zarn::test {
namespace {

// A view, not a copy: the string must outlive it. The temporaries from substr below last until the
// end of their statement, which is long enough.
std::span<const std::uint8_t> AsBytes(const std::string& s)
{
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(Crc32, KnownValuesAndPiecewiseUpdate)
{
    EXPECT_EQ(UpdateCrc32(0, {}), 0u);
    // The standard check value of CRC-32 for these nine digits.
    EXPECT_EQ(UpdateCrc32(0, AsBytes("123456789")), 0xCBF43926u);
    const std::string data = RandomBytes(100000, 7);
    const std::uint32_t whole = UpdateCrc32(0, AsBytes(data));
    // Pieces of 1, 65535 and 34464 bytes, each result passed in as the start of the next, must
    // give the value of one pass.
    std::uint32_t pieces = UpdateCrc32(0, AsBytes(data.substr(0, 1)));
    pieces = UpdateCrc32(pieces, AsBytes(data.substr(1, 65535)));
    pieces = UpdateCrc32(pieces, AsBytes(data.substr(65536)));
    EXPECT_EQ(pieces, whole);
}

TEST(Crc32, FileCrcIsZlibsCrcOfTheWholeFile)
{
    TestDir dir;
    // An empty file, a single byte, a round 256 KiB and a size that is no multiple of a power of
    // two.
    for (std::size_t size : {std::size_t {0}, std::size_t {1}, std::size_t {262144}, std::size_t {700001}}) {
        SCOPED_TRACE(size);
        const std::string data = RandomBytes(size, 3);
        const std::string name = dir.Write("f.bin", data);
        RecordingHost host;
        // Starts at 1 so that the empty file, whose checksum is 0, shows that the result is really
        // set.
        std::uint32_t crc = 1;
        ASSERT_TRUE(FileCrc32(host, name, crc));
        EXPECT_EQ(crc, crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
        EXPECT_TRUE(host.calls.empty());
    }
}

TEST(Crc32, FailedOpenOrReadIsReported)
{
    TestDir dir;
    const std::string name = dir.Write("f.bin", RandomBytes(300000));
    struct Case {
        FileOp op;
        const char* report;
    } cases[] = {{FileOp::OpenRead, "ReportOpenReadError "}, {FileOp::Read, "ReportReadError "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        FaultyFiles faults;
        faults.Fail(c.op, 1, "f.bin");
        RecordingHost host;
        std::uint32_t crc = 0;
        EXPECT_FALSE(FileCrc32(host, name, crc));
        // The report must be the only call to the host, and it must name the file.
        EXPECT_EQ(host.calls, std::vector<std::string> {c.report + name});
    }
}

} // namespace
} // namespace zarn::test
