/*
 * Checks the texts shown about a source: stored bytes made into UTF-8, the line naming the file's
 * type, and the time of encoding. The functions take plain values, so tables of cases suffice and
 * no host or file is needed.
 */
#include "app/SourceDescription.h"

#include <gtest/gtest.h>

#include "app/StoredText.h"

namespace zarn::test {
namespace {

// The choice falls on the whole string: if it is not valid UTF-8 throughout, its bytes are read
// one by one. So ED A0 80 becomes three characters, the last of them the euro sign for 0x80.
TEST(StoredText, KeepsUtf8ReadsOtherBytesAsWindows1252)
{
    struct Case {
        const char* bytes;
        const char* shown;
    } cases[] = {
        {"Gr\xc3\xbc\xc3\x9f" "e", "Gr\xc3\xbc\xc3\x9f" "e"},
        {"Gr\xfc\xdf" "e", "Gr\xc3\xbc\xc3\x9f" "e"},
        {"\x80\x9f", "\xe2\x82\xac\xc5\xb8"},
        {"\x81\x8d", "\xc2\x81\xc2\x8d"},            // unassigned bytes stay C1 controls
        {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xe2\x82\xac"},  // a surrogate is no UTF-8
        {"a\tb\x1b", "a\tb\x1b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(StoredText(c.bytes), c.shown);
    }
}

// A method value that is not known shows as "compr?" or "scram?". Without a header the method
// bytes are ignored, even when they hold valid values.
TEST(SourceDescription, FileTypeLines)
{
    struct Case {
        bool hasHeader;
        std::uint8_t compression;
        std::uint8_t scrambling;
        bool uuencoded;
        const char* line;
    } cases[] = {
        {true, Compressed, Scrambled, true, "compressed scrambled uuencoded"},
        {true, NotCompressed, NotScrambled, false, "uncompressed unscrambled"},
        {true, 0, 5, false, "compr? scram?"},
        {true, Compressed, ToRecipients, false, "compressed encrypted to recipients"},
        {true, Compressed, Encrypted, true, "compressed encrypted uuencoded"},
        {true, NotCompressed, Encrypted, false, "uncompressed encrypted"},
        {false, Compressed, Scrambled, false, "no ZARN header"},
        {false, 0, 0, true, "no ZARN header uuencoded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ZarnHeader header {};
        header.CompressionMethod = c.compression;
        header.ScramblingMethod = c.scrambling;
        EXPECT_EQ(FileTypeLine(c.hasHeader, header, c.uuencoded), c.line);
    }
}

TEST(SourceDescription, EncodedAtShowsDayMonthFullYearAndTime)
{
    ZarnHeader header {};
    // The packed time counts seconds in twos, so the even 8 is kept as 4 and comes back exactly.
    header.SetEncodedAt(PackEncodedAt({1996, 3, 7, 14, 5, 8, 0}));
    EXPECT_EQ(EncodedAtText(header), "07.03.1996 14:05:08");
}

} // namespace
} // namespace zarn::test
