/*
 * Runs the name helpers over tables of paths and compares the exact text they return, then does
 * the same for the hex dump. The name tests work on strings alone, so the paths in them need not
 * exist; only the current directory is asked for, to qualify a relative path. The dump is tried
 * first on bytes in memory, then on files in a test directory, where a missing file and an empty
 * one both give no lines.
 */
#include "transfer/Names.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/HexDump.h"
#include "support/TestFiles.h"

namespace zarn::test {
namespace {

// Only a full stop inside the last path part, and not at its start, begins an extension to
// replace. So ".config.old" loses ".old", ".profile" gains ".zrn" whole, and the stop in "/dir.d"
// is passed over.
TEST(Names, ProposedDestinations)
{
    struct Case {
        const char* source;
        const char* proposal;
    } cases[] = {
        {"/data/Report.TXT", "/data/Report.zrn"},
        {"/data/README", "/data/README.zrn"},
        {"/data/a.tar.gz", "/data/a.tar.zrn"},
        {"/home/u/.profile", "/home/u/.profile.zrn"},
        {"/home/u/.config.old", "/home/u/.config.zrn"},
        {"/dir.d/file", "/dir.d/file.zrn"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProposedDestination(c.source), c.proposal) << c.source;
}

// The dialog keeps a long name's first 40 bytes; zarn-cli its extension.
TEST(Names, BaseNameSplitsAtSlashAndCutsTo40Bytes)
{
    const struct {
        std::string path;
        // The cut never splits a UTF-8 character: 39 'x' and the two bytes C3 A9 make 41, and a
        // cut at 40 would leave a lone C3, so 39 bytes remain.
        std::string firstBytes;
        // The extension takes its length out of the 40 bytes first: ".pdf" leaves 36 for the stem,
        // ".gz" leaves 37. An extension too long for that, like the 46 bytes after "a", is cut as
        // plain text.
        std::string keepExtension;
    } cases[] = {
        {"/data/report.txt", "report.txt", "report.txt"},
        {"report.txt", "report.txt", "report.txt"},
        {"/" + std::string(50, 'x'), std::string(40, 'x'), std::string(40, 'x')},
        {std::string(39, 'x') + "\xC3\xA9", std::string(39, 'x'), std::string(39, 'x')},
        {"C:\\DATA\\A.TXT", "C:\\DATA\\A.TXT", "C:\\DATA\\A.TXT"},
        {"/d/a_rather_long_file_name_for_the_header_test.txt", "a_rather_long_file_name_for_the_header_t",
         "a_rather_long_file_name_for_the_head.txt"},
        {"/d/a-very-long-report-name-for-the-board-2026.pdf", "a-very-long-report-name-for-the-board-20",
         "a-very-long-report-name-for-the-boar.pdf"},
        {std::string(36, 'x') + "\xC3\xA9.pdf", std::string(36, 'x') + "\xC3\xA9.p", std::string(36, 'x') + ".pdf"},
        {std::string(39, 'x') + "\xC3\xA9.pdf", std::string(39, 'x'), std::string(36, 'x') + ".pdf"},
        {std::string(40, 'x') + ".tar.gz", std::string(40, 'x'), std::string(37, 'x') + ".gz"},
        // Windows-1252 bytes are cut at the limit; 0xFF is a byte like any other.
        {std::string(39, 'x') + "\xE9\xFF.txt", std::string(39, 'x') + "\xE9", std::string(36, 'x') + ".txt"},
        // Only the last part counts, and a hidden file's full stop is none.
        {"." + std::string(50, 'x'), "." + std::string(39, 'x'), "." + std::string(39, 'x')},
        {"a." + std::string(45, 'x'), "a." + std::string(38, 'x'), "a." + std::string(38, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(BaseName(c.path, NameCut::FirstBytes), c.firstBytes);
        EXPECT_EQ(BaseName(c.path, NameCut::KeepExtension), c.keepExtension);
    }
}

// Unlike in BaseName, a backslash separates parts here too. Control bytes and 0x7F become one
// underscore apiece, while spaces and bytes from 0x80 up stay. The literal is split before "b"
// because the hex escape would otherwise take that letter in as a digit.
TEST(Names, NamesFromFilesStayInTheirDirectory)
{
    struct Case {
        std::string stored;
        const char* safe;
    } cases[] = {
        {"report.txt", "report.txt"},
        {"../../.bashrc", ".bashrc"},
        {"/etc/passwd", "passwd"},
        {"C:\\DATA\\X.TXT", "X.TXT"},
        {"my file.txt", "my file.txt"},
        {"a\x01" "b\x1F\x7F\tc.txt", "a_b___c.txt"},
        {"dir/\x1B[31mred", "_[31mred"},
        {"caf\xC3\xA9\x80", "caf\xC3\xA9\x80"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SafeFileName(c.stored, "/in/sent.uue"), c.safe) << c.stored;
}

// A name that names nothing falls back to the source's name made different
// from the source: its extension dropped, or ".out" added without one.
TEST(Names, EmptyNamesFromFilesFallBackBesideTheSource)
{
    struct Case {
        const char* source;
        const char* fallback;
    } sources[] = {
        {"/in/sent.uue", "sent"},  {"/in/a.tar.gz", "a.tar"}, {"/in/notes", "notes.out"},
        {"/in/.profile", ".profile.out"}, {"stdin", "stdin.out"}, {"x.zrn", "x"},
    };
    for (const char* stored : {"", ".", "..", "/", "dir/", "a\\", "../.."}) {
        for (const auto& s : sources) {
            SCOPED_TRACE(std::string(stored) + " from " + s.source);
            EXPECT_EQ(SafeFileName(stored, s.source), s.fallback);
            // This bites for "stdin" and "x.zrn", which have no directory part to make them differ
            // anyway.
            EXPECT_NE(SafeFileName(stored, s.source), s.source);
        }
    }
}

// "Some" need not exist for "Some/.." to cancel out, and an empty path stays empty instead of
// becoming the current directory.
TEST(Names, QualifyIsLexicalAndKeepsCase)
{
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(QualifyPath("Some/../File.TXT"), std::string(cwd) + "/File.TXT");
    EXPECT_EQ(QualifyPath("/a/./b//c"), "/a/b/c");
    EXPECT_EQ(QualifyPath(""), "");
}

TEST(HexDump, LinesOfEightBytes)
{
    const unsigned char abc[] = {0x41, 0x42, 0x0a};
    EXPECT_EQ(HexDumpLine(abc, 3), "41 42 0a                AB.     ");
    TestDir dir;
    std::string bytes = "MZ\x90";
    // The explicit length 5 carries the NUL bytes, at which a bare literal would end. In all 3 + 5
    // + 10 = 18 bytes make lines of 8, 8 and 2.
    bytes += std::string("\0\x03\0\0\0", 5) + "0123456789";
    auto lines = HexDumpLines(dir.Write("f", bytes), 100);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "4d 5a 90 00 03 00 00 00 MZ......");
    EXPECT_EQ(lines[2], "38 39                   89      ");
    EXPECT_TRUE(HexDumpLines(dir.Write("e", ""), 100).empty());
    EXPECT_TRUE(HexDumpLines(dir.Path("none"), 100).empty());
    // 100000 bytes would fill 12500 lines; the second argument stops the dump at 5000.
    EXPECT_EQ(HexDumpLines(dir.Write("big", RandomBytes(100000)), 5000).size(), 5000u);
}

} // namespace
} // namespace zarn::test
