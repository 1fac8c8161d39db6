// info --json: one object a line, and strings that are right for any bytes.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "CliRun.h"
#include "cli/Json.h"
#include "codec/ZarnHeader.h"
#include "support/TestFiles.h"
#include "transfer/Clock.h"

namespace zarn::test {
namespace {

namespace fs = std::filesystem;

TEST(Json, StringsAreEscapedForAnyBytes)
{
    // A lone \xE9 becomes the UTF-8 for é, \x80 the euro sign, and a \xC3 without its second byte
    // is read as Ã. The string with the NUL needs its length, or it would end before the first
    // byte. The literals split before "e" keep that letter out of the hexadecimal escape.
    const struct {
        std::string bytes;
        std::string json;
    } cases[] = {
        {"report.txt", "\"report.txt\""},
        {"a\"b\\c/d", "\"a\\\"b\\\\c/d\""},
        {"\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
        {std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\\u007f\""},
        // Valid UTF-8 stays; other bytes are read as Windows-1252.
        {"Gr\xC3\xBC\xC3\x9F" "e", "\"Gr\xC3\xBC\xC3\x9F" "e\""},
        {"caf\xE9 \x80", "\"caf\xC3\xA9 \xE2\x82\xAC\""},
        {"\xC3", "\"\xC3\x83\""},
        {"", "\"\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(cli::JsonString(c.bytes), c.json);
    }
    cli::JsonObject inner;
    cli::JsonObject object;
    // Add returns the object, so calls can be chained, and the members appear in the order in
    // which they were added. An object without members gives {}.
    object.Add("n", std::int64_t {-3}).Add("b", false).Add("l", std::vector<std::string> {"x", "y"}).Add("o", inner);
    EXPECT_EQ(object.Text(), "{\"n\":-3,\"b\":false,\"l\":[\"x\",\"y\"],\"o\":{}}");
}

// Copies the header's memory as it stands, so the struct's layout is the file's layout, and a test
// can build a file without running the encoder.
std::string HeaderBytes(const ZarnHeader& header)
{
    std::string bytes(HeaderSize, '\0');
    std::memcpy(bytes.data(), &header, HeaderSize);
    return bytes;
}

TEST(CliInfoJson, OneObjectPerSourceWithTheDocumentedKeys)
{
    TestDir dir;
    // A fixed clock makes the date in the expected output 1996-03-07T14:05:08. It is put back as
    // soon as the headers are filled.
    SetClock([] { return DateTime {1996, 3, 7, 14, 5, 8, 0}; });
    ZarnHeader scrambled = FillHeader(false, true, 77, "q\"\\\x01\xE9.txt", "hi\n");
    ZarnHeader encrypted = FillHeader(true, false, 0, "", "");
    SetClock({});
    encrypted.ScramblingMethod = 3;
    encrypted.SetEncodedAt(0);
    // Copied after the method and date are set, so the two sealed headers differ in the method
    // alone.
    ZarnHeader recipients = encrypted;
    recipients.ScramblingMethod = 4;
    // With a header of 144 bytes the file has 152. The "sizes" object counts 4 bytes as data, so
    // "1234" is not part of them.
    dir.Write("s.zrn", HeaderBytes(scrambled) + "1234data");
    dir.Write("v2.zrn", HeaderBytes(encrypted) + std::string("\x02", 1) + "rest");
    // The explicit length 3 keeps the NUL in the string. The byte \x03 comes back as
    // "recipients":3, and the file has 144 + 3 + 4 = 151 bytes.
    dir.Write("k.zrn", HeaderBytes(recipients) + std::string("\x01\x03\x00", 3) + "rest");
    dir.Write("p.txt", "plain\n");
    // A valid uuencoded file whose one data line decodes to "abc". The quote in its name has to be
    // escaped in the JSON.
    const std::string uu = dir.Write("p.uu", "begin 644 a\"b\n#86)C\n`\nend\n");
    // The operands are relative and appear unchanged under "file", while "output" is expected as a
    // full path.
    InDirectory cwd(dir.Root());

    CliResult r = RunCli({"info", "--json", "s.zrn", "v2.zrn", "k.zrn", "p.txt", "p.uu", "missing"});
    // The missing operand sets the status to 1, but the five before it are still described.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zarn-cli: missing: Source file does not exist.\n");
    // The stored name q"\, \x01, \xE9, .txt is shown in full under "stored_name". For "output"
    // what stands up to the backslash is dropped and the control character becomes an underscore,
    // which leaves _é.txt.
    EXPECT_EQ(r.out,
              "{\"file\":\"s.zrn\",\"kind\":\"zarn\",\"methods\":[\"scrambled\"],\"protection\":\"scrambled\","
              "\"check\":\"none\",\"stored_name\":\"q\\\"\\\\\\u0001\xC3\xA9.txt\",\"date\":\"1996-03-07T14:05:08\","
              "\"message\":\"hi\\n\",\"sizes\":{\"file\":152,\"data\":4},\"output\":" + cli::JsonString(dir.Path("_\xE9.txt")) +
                  "}\n"
              "{\"file\":\"v2.zrn\",\"kind\":\"zarn\",\"methods\":[\"compressed\",\"encrypted\"],"
              "\"protection\":\"encrypted\",\"check\":\"authenticated\","
              "\"sealed\":[\"stored_name\",\"date\",\"message\"],\"sizes\":{\"file\":149}}\n"
              "{\"file\":\"k.zrn\",\"kind\":\"zarn\",\"methods\":[\"compressed\",\"encrypted\"],"
              "\"protection\":\"recipients\",\"check\":\"authenticated\","
              "\"sealed\":[\"stored_name\",\"date\",\"message\"],\"recipients\":3,\"sizes\":{\"file\":151}}\n"
              "{\"file\":\"p.txt\",\"kind\":\"plain\",\"methods\":[],\"sizes\":{\"file\":6},\"output\":\"" +
                  dir.Path("p.zrn") + "\"}\n"
              "{\"file\":\"p.uu\",\"kind\":\"uuencoded\",\"methods\":[\"uuencoded\"],\"begin_name\":\"a\\\"b\","
              "\"sizes\":{\"file\":" + std::to_string(fs::file_size(uu)) + "},\"output\":" + cli::JsonString(dir.Path("a\"b")) +
                  "}\n"
              // A sealed name shows only with its key, and a failing operand gets its line.
              "{\"file\":\"missing\",\"error\":\"missing: Source file does not exist.\"}\n");
    // Standard input: no size and no output name.
    CliResult piped = RunCli({"info", "--json", "-"}, "plain\n");
    EXPECT_EQ(piped.out, "{\"file\":\"-\",\"kind\":\"plain\",\"methods\":[],\"sizes\":{}}\n");
}

} // namespace
} // namespace zarn::test
