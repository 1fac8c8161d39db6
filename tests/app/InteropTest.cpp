// Whole encoded files built byte by byte here, independently of the pipeline
// code, so that a fault shared by the encoder and the decoder cannot hide.
#include <gtest/gtest.h>

#include "app/PipelineFixture.h"

namespace zarn::test {
namespace {

std::string Inverted(const std::string& text, std::size_t field)
{
    std::string out(field, '\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        out[i] = static_cast<char>(~static_cast<unsigned char>(text[i]));
    return out;
}

// The header as the fixture's clock (22.12.2026 10:30:44) stamps it.
std::string HandHeader(char compression, char scrambling, std::uint16_t salt, const std::string& name,
                       const std::string& message, const std::string& reserved2 = std::string(8, '\0'))
{
    std::string h = std::string("ZARN\0\x01", 6) + compression + scrambling + reserved2;
    h += Inverted(name, 41);
    h += static_cast<char>(salt & 0xFF);
    h += static_cast<char>(salt >> 8);
    h += "\xD6\x53\x96\x5D";  // time 0x53D6, date 0x5D96
    h += Inverted(message, 81);
    return h;
}

TEST_F(PipelineTest, CompressedFileHasTheDefinedBytes)
{
    std::string source = dir.Write("aaa.bin", std::string(29968, 'A'));
    Dialog(source, dir.Path("aaa.zrn"), true, false, "", "m");
    host.EncodeSource();
    ASSERT_EQ(Outcome(), "Operation successful.");
    std::string block = "\x09\xFF";
    block += '\0';
    for (int i = 0; i < 7; ++i)
        block += std::string("\0\x0F\xEF\x41", 4);
    block += std::string("\0\x05\x07\x41", 4);
    // The check: "CRC1" and the CRC-32 of 29968 bytes 'A', 0x37AEC758.
    const std::string check = "CRC1\x58\xC7\xAE\x37";
    EXPECT_EQ(ReadBytes(dir.Path("aaa.zrn")), HandHeader(1, 1, 0, "aaa.bin", "m", check) + "\x23" + std::string(1, '\0') + block);
}

TEST_F(PipelineTest, HandScrambledFileDecodes)
{
    // Key of "pw": ('p' << 2) ^ 'w'; the seed is key ^ salt; each draw is the top byte of the next state.
    const std::uint16_t salt = 0x1234;
    std::uint32_t seed = ((std::uint32_t {'p'} << 2) ^ 'w') ^ salt;
    auto draw = [&] {
        seed = seed * 134775813u + 1;
        return static_cast<char>(seed >> 24);
    };
    std::string body;
    for (int i = 0; i < 4; ++i)
        body += draw();
    for (char c : std::string("Hello, world"))
        body += static_cast<char>(c ^ draw());
    std::string encoded = dir.Write("hand.zrn", HandHeader(2, 2, salt, "hello.txt", "") + body);

    PipelineHost decoder;
    Choose(decoder, encoded);
    ASSERT_TRUE(decoder.Source.hasHeader);
    decoder.texts[item::SourceName] = encoded;
    decoder.texts[item::DestinationName] = dir.Path("hello.txt");
    decoder.texts[item::Passphrase] = "pw";
    decoder.DecodeSource();
    EXPECT_EQ(decoder.texts[item::Outcome], "Operation successful.");
    EXPECT_EQ(ReadBytes(dir.Path("hello.txt")), "Hello, world");
}

TEST_F(PipelineTest, HandCompressedFileDecodes)
{
    // abc x 8 codes to 09 18 00 61 62 63 00 3F 01 20; a second record holds one stored byte.
    std::string stream = std::string("\x0A\0", 2) + std::string("\x09\x18\x00\x61\x62\x63\x00\x3F\x01\x20", 10) +
                         std::string("\x02\0\x77Z", 4);
    std::string encoded = dir.Write("abc.zrn", HandHeader(1, 1, 0, "abc", "") + stream);
    PipelineHost decoder;
    Choose(decoder, encoded);
    decoder.texts[item::SourceName] = encoded;
    decoder.texts[item::DestinationName] = dir.Path("abc");
    decoder.DecodeSource();
    std::string expected;
    for (int i = 0; i < 8; ++i)
        expected += "abc";
    EXPECT_EQ(ReadBytes(dir.Path("abc")), expected + "Z");
}

} // namespace
} // namespace zarn::test
