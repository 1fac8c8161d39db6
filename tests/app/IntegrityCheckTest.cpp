// The CRC-32 that encoded files of methods 1 and 2 carry, and its check on decode.
#include <gtest/gtest.h>
#include <zlib.h>

#include "transfer/Uuencode.h"
#include "app/PipelineFixture.h"

namespace zarn::test {
namespace {

// An independent reference for the stored value, computed by zlib from its starting value 0.
std::uint32_t ZlibCrc(const std::string& data)
{
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// The eight bytes expected in the header: the tag, then the CRC with its lowest byte first, so
// 0x12345678 is stored as 78 56 34 12.
std::string CheckBytes(std::uint32_t crc)
{
    std::string out = "CRC1";
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(crc >> (8 * i));
    return out;
}

using IntegrityCheck = PipelineTest;

// The CRC covers the original data before compression and scrambling, so one expected value serves
// every case. For a uuencoded source it is taken over the decoded bytes, not over the text.
TEST_F(IntegrityCheck, HeaderStoresZlibsCrcOfTheSourceData)
{
    const std::string data = TextBytes(70000) + RandomBytes(3000);
    struct Case {
        const char* name;
        bool compress;
        const char* passphrase;
        bool uuencodedSource;
    } cases[] = {
        {"Compressed", true, "", false},
        {"Scrambled", false, "pw", false},
        {"Both", true, "pw", false},
        {"PlainWithHeader", false, "", false},
        {"FromUuencoded", true, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string source = dir.Write("data.bin", data);
        if (c.uuencodedSource) {
            RecordingHost uu;
            ASSERT_TRUE(UuEncodeFile(uu, source, dir.Path("data.uue"), "data.bin"));
            source = dir.Path("data.uue");
        }
        Dialog(source, dir.Path("out.zrn"), c.compress, false, c.passphrase);
        // Needed by PlainWithHeader, the one case that gets the question; without a header there
        // would be no place for the CRC.
        host.answers = {IDYES};
        host.EncodeSource();
        ASSERT_EQ(Outcome(), "Operation successful.");
        EXPECT_EQ(ReadBytes(dir.Path("out.zrn")).substr(8, 8), CheckBytes(ZlibCrc(data)));
    }
}

TEST_F(IntegrityCheck, ChangedDataIsCaughtAndWritesNoDestination)
{
    // Incompressible bytes are stored as literals, so a flipped one still decompresses.
    const std::string data = RandomBytes(50000, 9);
    // An empty passphrase leaves the data compressed only; "pw" adds scrambling, and the flipped
    // bit must be caught behind that layer too.
    for (const char* passphrase : {"", "pw"}) {
        SCOPED_TRACE(passphrase);
        const std::string encoded = dir.Path("out.zrn");
        Dialog(dir.Write("data.bin", data), encoded, true, false, passphrase);
        host.EncodeSource();
        ASSERT_EQ(Outcome(), "Operation successful.");
        std::string bytes = ReadBytes(encoded);
        bytes[bytes.size() - 10] ^= 0x01;
        WriteBytes(encoded, bytes);

        PipelineHost decoder;
        (void)DecodeAsDialog(decoder, encoded, passphrase);
        EXPECT_EQ(decoder.CallsStartingWith("MessageBox"),
                  (std::vector<std::string> {"MessageBox 0x10 Operation failed.|The file is damaged: its data does "
                                             "not match the check stored in it."}));
        EXPECT_EQ(decoder.texts[item::Outcome], "Operation failed.");
        EXPECT_FALSE(Exists(dir.Path("back")));
        EXPECT_TRUE(TempFilesLeft().empty());
    }
}

TEST_F(IntegrityCheck, FileWithoutTheTagDecodesUnchecked)
{
    const std::string data = RandomBytes(50000, 9);
    const std::string encoded = dir.Path("old.zrn");
    Dialog(dir.Write("data.bin", data), encoded, true, false);
    host.EncodeSource();
    ASSERT_EQ(Outcome(), "Operation successful.");
    // As an older writer leaves it: Reserved2 zero; a flipped literal then goes through.
    std::string bytes = ReadBytes(encoded);
    // Clears the tag together with the CRC and keeps the file's length. Without the tag decoding
    // must not compare anything, or intact old files would be refused.
    bytes.replace(8, 8, std::string(8, '\0'));
    // The intact file has to come first, because the flip is made in the same buffer.
    for (bool flipped : {false, true}) {
        SCOPED_TRACE(flipped);
        std::string expected = data;
        if (flipped) {
            // Literals near the end of the file stand in the same order as the data, so the tenth
            // byte from the end of the file is the tenth from the end of the output, and the same
            // bit changes in both.
            bytes[bytes.size() - 10] ^= 0x01;
            expected[expected.size() - 10] ^= 0x01;
        }
        WriteBytes(encoded, bytes);
        PipelineHost decoder;
        (void)DecodeAsDialog(decoder, encoded);
        EXPECT_EQ(decoder.texts[item::Outcome], "Operation successful.");
        EXPECT_EQ(ReadBytes(dir.Path("back")), expected);
    }
}

} // namespace
} // namespace zarn::test
