/*
 * Drives zarn-cli's info, dump and erase commands through RunCli or a ScriptedConsole and compares
 * exit status, standard output and standard error with exact text. The command tests build their
 * files in a TestDir, and those whose output names a default destination first step into that
 * folder with InDirectory. DisplayText and the progress line are pure text functions here and are
 * called directly, with inputs whose results can be worked out by hand. The last test feeds a
 * ProgressBar through a string stream and reads back the control sequences it wrote.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "CliRun.h"
#include "cli/DisplayText.h"
#include "cli/ProgressLine.h"
#include "codec/Encryption.h"
#include "codec/ZarnHeader.h"
#include "support/CheapKdf.h"
#include "support/FaultyFiles.h"
#include "support/TestFiles.h"
#include "transfer/Clock.h"

namespace zarn::test {
namespace {

using Args = std::vector<std::string>;
namespace fs = std::filesystem;

// Copies the struct's memory byte for byte, so the result is a file's first HeaderSize bytes only
// as long as the struct has the layout of the file. Tests append a body to it or write it alone.
std::string HeaderBytes(const ZarnHeader& header)
{
    std::string bytes(HeaderSize, '\0');
    std::memcpy(bytes.data(), &header, HeaderSize);
    return bytes;
}

TEST(CliInfo, ShowsWhatTheDialogShows)
{
    TestDir dir;
    // The clock is pinned just while FillHeader runs, so the header carries the fixed time that
    // the "encoded:" line expects below. The following SetClock({}) takes the pinned function out
    // again before anything else happens.
    SetClock([] { return DateTime {1996, 3, 7, 14, 5, 8, 0}; });
    // The literal is split before the final e because a hex escape takes every hex digit that
    // follows: "\x9fe" would be read as one oversized character.
    ZarnHeader header = FillHeader(true, true, 77, "report.txt", "Gr\xc3\xbc\xc3\x9f" "e");
    SetClock({});
    // The 144 header bytes and the four bytes "data" make the 148 bytes expected below. The header
    // claims a compressed body although "data" is none, so info has to describe the file without
    // unpacking it.
    std::string encoded = dir.Write("r.zrn", HeaderBytes(header) + "data");
    std::string plain = dir.Write("notes.txt", "plain text\n");
    InDirectory cwd(dir.Root());

    // The missing file stands between two good ones: it must set the status to 1 and get its line
    // on standard error, yet the file after it is still described. The blank line separates the
    // two descriptions, and the failed source leaves no gap of its own.
    CliResult r = RunCli({"info", encoded, "missing", plain});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, encoded + "\n"
                     "  file type:    compressed scrambled\n"
                     "  size:         148 bytes\n"
                     "  stored name:  report.txt\n"
                     "  encoded:      07.03.1996 14:05:08\n"
                     "  message:      Gr\xc3\xbc\xc3\x9f" "e\n"
                     "  protection:   scrambled (not encryption)\n"
                     "  check:        none stored\n"
                     "  decodes to:   " + dir.Path("report.txt") + "\n"
                     "\n" + plain + "\n"
                     "  file type:    no ZARN header\n"
                     "  size:         11 bytes\n"
                     "  encodes to:   " + dir.Path("notes.zrn") + "\n");
    EXPECT_EQ(r.err, "zarn-cli: missing: Source file does not exist.\n");
}

TEST(CliInfo, NamesTheProtectionAndTheCheck)
{
    TestDir dir;
    CheapKdf cheapKdf;
    // "123456789" is the customary check input for CRCs; its CRC-32 is CBF43926, so the expected
    // value does not come from the code under test.
    const std::string source = dir.Write("data.txt", "123456789");
    const std::string pass = WritePrivate(dir, "pass", "pw\n");
    struct Case {
        const char* name;
        Args encode;
        // A run of whole output lines searched for as one piece, so their order and adjacency are
        // checked along with their wording.
        const char* lines;
    } cases[] = {
        {"Plain", {"--no-compress", "--header"},
         "  protection:   none\n"
         "  check:        CRC-32 CBF43926\n"},
        {"Scrambled", {"--passphrase-file", pass},
         "  protection:   scrambled (not encryption)\n"
         "  check:        CRC-32 CBF43926\n"},
        {"Encrypted", {"-e", "--passphrase-file", pass},
         "  protection:   encrypted (Argon2id, XChaCha20-Poly1305)\n"
         "  check:        authenticated chunks\n"},
        {"EncryptedFileType", {"--encrypt", "--passphrase-file", pass}, "  file type:    compressed encrypted\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round writes the same out.zrn, so -f is needed from the second case on.
        Args encode = {"encode", "-f"};
        encode.insert(encode.end(), c.encode.begin(), c.encode.end());
        encode.insert(encode.end(), {"-o", dir.Path("out.zrn"), source});
        ASSERT_EQ(RunCli(encode).status, 0);
        // No passphrase is given here, even for the encrypted cases: the kind of protection has to
        // be readable without a key. An encrypted file names its authenticated chunks where the
        // others show a CRC.
        CliResult r = RunCli({"info", dir.Path("out.zrn")});
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find(c.lines), std::string::npos) << r.out;
    }
}

TEST(CliInfo, ShowsUuencodedFilesWithTheirBeginLine)
{
    TestDir dir;
    std::string source = dir.Write("doc.txt", TextBytes(3000));
    // The two files differ in where the name comes from. With a header, the begin line carries the
    // output's name, mail.zrn, and the header stores doc.txt. Without one, the begin line itself
    // carries doc.txt.
    ASSERT_EQ(RunCli({"encode", "-o", dir.Path("mail.zrn"), "-u", source}).status, 0);
    ASSERT_EQ(RunCli({"encode", "-o", dir.Path("doc.uu"), "-u", "--no-compress", "--no-header", source}).status, 0);
    InDirectory cwd(dir.Root());
    CliResult encoded = RunCli({"info", dir.Path("mail.zrn")});
    EXPECT_NE(encoded.out.find("  file type:    compressed unscrambled uuencoded\n"
                               "  size:         " + std::to_string(fs::file_size(dir.Path("mail.zrn"))) + " bytes\n"
                               "  stored name:  doc.txt\n"),
              std::string::npos)
        << encoded.out;
    // The begin line says mail.zrn, but the destination is doc.txt: the name stored in the header
    // wins over the one in the begin line.
    EXPECT_NE(encoded.out.find("  begin line:   mail.zrn\n"
                               "  decodes to:   " + source + "\n"),
              std::string::npos);
    // With no header to ask, the begin line's name decides the destination, and the lines that
    // come from a header are left out.
    CliResult plain = RunCli({"info", dir.Path("doc.uu")});
    EXPECT_EQ(plain.out, dir.Path("doc.uu") + "\n"
                         "  file type:    no ZARN header uuencoded\n"
                         "  size:         " + std::to_string(fs::file_size(dir.Path("doc.uu"))) + " bytes\n"
                         "  begin line:   doc.txt\n"
                         "  decodes to:   " + source + "\n");
}

TEST(CliInfo, FailedWriteOfStandardOutputIsReported)
{
    TestDir dir;
    std::string plain = dir.Write("notes.txt", "plain text\n");
    ScriptedConsole console;
    // With badbit set beforehand every insertion into the stream fails silently, so the command
    // has to look at the stream's state to notice. Otherwise it would return 0 with its output
    // lost.
    console.Out().setstate(std::ios::badbit);
    CliResult r = console.Run({"info", plain});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zarn-cli: Operation failed. Error while writing to standard output.\n");
}

TEST(CliInfo, StoredTextsAreMadeSafeForTheTerminal)
{
    TestDir dir;
    ZarnHeader header = FillHeader(false, false, 0, "../../etc/x", "");
    // A method number that info has no word for; it must show up as "compr?" and not make the
    // command fail.
    header.CompressionMethod = 9;
    const char message[] = "caf\xe9 \x1b[2J";  // Windows-1252 and an escape sequence
    // sizeof counts the terminating zero, so it is copied too and ends the text inside the larger
    // field.
    std::memcpy(header.Message.data(), message, sizeof message);
    // Header texts are stored inverted. The message was put in as plain bytes, past FillHeader, so
    // the whole field has to be inverted here for info to turn it back into the text above.
    InvertString(header.Message.data(), MessageSize);
    std::string encoded = dir.Write("odd.zrn", HeaderBytes(header));
    InDirectory cwd(dir.Root());
    CliResult r = RunCli({"info", encoded});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("  file type:    compr? unscrambled\n"), std::string::npos) << r.out;
    // The byte E9 is no UTF-8 here, so it is read as Windows-1252 and comes out as C3 A9. The
    // escape byte becomes a question mark, which leaves "[2J" as ordinary characters that no
    // longer clear the screen.
    EXPECT_NE(r.out.find("  message:      caf\xc3\xa9 ?[2J\n"), std::string::npos) << r.out;
    // Of the stored "../../etc/x" just the last component is used, so the destination stays in the
    // current folder.
    EXPECT_NE(r.out.find("  decodes to:   " + dir.Path("x") + "\n"), std::string::npos) << r.out;
}

TEST(DisplayText, KeepsUtf8ReadsOtherBytesAsWindows1252)
{
    struct Case {
        const char* bytes;
        const char* shown;
    };
    // In the fourth row 80 is the euro sign, 81 has no character in Windows-1252 and turns into a
    // question mark, and 9F is a capital Y with diaeresis. In the fifth, C0 and AF are taken as
    // two separate characters, each written as two UTF-8 bytes. Tab and DEL count as control
    // characters as well.
    const Case cases[] = {
        {"plain", "plain"},
        {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
        {"\xe9t\xe9", "\xc3\xa9t\xc3\xa9"},
        {"\x80 \x81 \x9f", "\xe2\x82\xac ? \xc5\xb8"},
        {"\xc0\xaf", "\xc3\x80\xc2\xaf"},      // an overlong form is no UTF-8
        {"a\tb\x7f", "a?b?"},
        {"\xc2\x9b" "1m", "?1m"},              // a C1 control in UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(cli::DisplayText(c.bytes), c.shown);
    }
}

TEST(CliDump, PrintsTheHexDumpLines)
{
    TestDir dir;
    std::string three = dir.Write("three", "AB\n");
    std::string longer = dir.Write("longer", std::string(100, 'z'));
    std::string empty = dir.Write("empty", "");

    CliResult r = RunCli({"dump", three});
    EXPECT_EQ(r.status, 0);
    // A line has room for eight bytes: three columns for each in hex, then eight columns of text
    // with a dot for what cannot be printed. Both parts are padded, so a short line is as long as
    // a full one: 24 + 8 + 1 for the newline = 33.
    EXPECT_EQ(r.out, "41 42 0a                AB.     \n");
    // The -n value counts lines, not bytes: 2 prints sixteen bytes of the file.
    CliResult two = RunCli({"dump", "-n", "2", longer});
    EXPECT_EQ(two.out, std::string("7a 7a 7a 7a 7a 7a 7a 7a zzzzzzzz\n") + "7a 7a 7a 7a 7a 7a 7a 7a zzzzzzzz\n");
    // 100 bytes fill twelve lines and half of a thirteenth, which is padded to the same 33
    // characters.
    EXPECT_EQ(RunCli({"dump", longer}).out.size(), 13u * 33u);
    EXPECT_EQ(RunCli({"dump", "-"}, "AB\n").out, r.out);
    CliResult none = RunCli({"dump", empty});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "");
    CliResult missing = RunCli({"dump", dir.Path("missing")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "zarn-cli: " + dir.Path("missing") + ": Source file does not exist.\n");
    // POSIX lets a directory be opened for reading and fails at the read, so a directory needs a
    // check of its own to get this clear message.
    CliResult directory = RunCli({"dump", dir.Root()});
    EXPECT_EQ(directory.status, 1);
    EXPECT_EQ(directory.err, "zarn-cli: " + dir.Root() + ": Source is a directory, not a file.\n");
}

TEST(CliDump, AFileThatIsThereButDoesNotOpenIsNotSaidToBeMissing)
{
    TestDir dir;
    const std::string shut = dir.Write("shut", "AB\n");
    const std::string dangling = dir.Path("dangling");
    // The link exists but its target does not. Opening it fails with "No such file or directory",
    // and the message must name the failed opening instead of claiming that the source is missing.
    ASSERT_EQ(::symlink("nowhere", dangling.c_str()), 0);
    CliResult link = RunCli({"dump", dangling});
    EXPECT_EQ(link.status, 1);
    EXPECT_EQ(link.err,
              "zarn-cli: Operation failed. Error opening file " + dangling + " for reading. No such file or directory.\n");
    FaultyFiles faults;
    // Makes the opening of "shut" fail although the file is there. No system reason follows the
    // message this time, so it has to end cleanly after "for reading."
    faults.Fail(FileOp::OpenRead, 1, "shut");
    CliResult refused = RunCli({"dump", shut});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "zarn-cli: Operation failed. Error opening file " + shut + " for reading.\n");
}

TEST(CliErase, AsksFirstUnlessForced)
{
    TestDir dir;
    struct Case {
        const char* answer;
        bool erased;
    };
    // An empty answer is the end of input and counts as no, like "n". Declining is a choice and
    // not an error, hence status 0 in all four cases.
    for (const Case& c : {Case {"y\n", true}, Case {"yes\n", true}, Case {"n\n", false}, Case {"", false}}) {
        SCOPED_TRACE(c.answer);
        // Written anew in each round, because the accepted answers remove it.
        std::string file = dir.Write("victim", "secret");
        CliResult r = RunCli({"erase", file}, c.answer);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "zarn-cli: Erase source file: Are you sure you want to erase " + file +
                             " ? You will not be able to undelete it! [y/N] ");
        EXPECT_EQ(Exists(file), !c.erased);
    }
    std::string a = dir.Write("a", "x");
    std::string b = dir.Write("b", "y");
    CliResult forced = RunCli({"erase", "-f", a, b});
    EXPECT_EQ(forced.status, 0);
    EXPECT_EQ(forced.err, "");
    EXPECT_FALSE(Exists(a));
    EXPECT_FALSE(Exists(b));
}

TEST(CliErase, ErasesOnlyRegularFiles)
{
    TestDir dir;
    std::string target = dir.Write("target", "keep me");
    std::filesystem::create_symlink(target, dir.Path("link"));
    // Each of the three arguments fails for its own reason, and one failure must not keep the next
    // from being handled: the messages come in argument order. The link is refused without being
    // followed, so its target keeps its data.
    CliResult r = RunCli({"erase", "-f", dir.Path("missing"), dir.Root(), dir.Path("link")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zarn-cli: Operation failed. Error opening file " + dir.Path("missing") + " for erasure.\n" +
                         "zarn-cli: " + dir.Root() + " is not a regular file; only regular files are erased\n" +
                         "zarn-cli: " + dir.Path("link") + " is not a regular file; only regular files are erased\n");
    EXPECT_EQ(ReadBytes(target), "keep me");
}

TEST(CliErase, RefusesAFileWithOtherHardLinks)
{
    TestDir dir;
    std::string a = dir.Write("a", "data\n");
    std::string b = dir.Path("b");
    // Both names now lead to the same data and the link count is 2, which the message reports as 1
    // other link. Overwriting the data through one name would ruin it under the other.
    ASSERT_EQ(::link(a.c_str(), b.c_str()), 0);
    std::string alone = dir.Write("alone", "x");
    // The refused file comes first, to show that the one after it is still erased while the status
    // stays 1.
    CliResult r = RunCli({"erase", "-f", a, alone});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zarn-cli: Operation failed. " + a +
                         " is not erased: it has 1 other hard link(s), and erasing it would destroy the data under "
                         "those names too.\n");
    EXPECT_EQ(ReadBytes(a), "data\n");
    EXPECT_EQ(ReadBytes(b), "data\n");
    EXPECT_FALSE(Exists(alone));
}

TEST(ProgressLine, ShowsTextBarPercentSpeedAndTimeLeft)
{
    // 50 MB in half a second is 100 MB/s. The other 50 MB need another half second, shown as 0:01
    // and not 0:00, and half of the 30 bar cells are filled.
    EXPECT_EQ(cli::ProgressLine("Compressing", 50'000'000, 100'000'000, 0.5),
              "Compressing                  [###############---------------]  50%     100.0 MB/s   0:01 left");
    // One thousandth done gives 0 percent and an empty bar. The remaining 999 MB at 1 MB/s take
    // 999 seconds, which is 16:39.
    EXPECT_EQ(cli::ProgressLine("Compressing", 1'000'000, 1'000'000'000, 1),
              "Compressing                  [------------------------------]   0%       1.0 MB/s  16:39 left");
    // A total of zero counts as finished and zero seconds give a speed of 0.0, so neither may be
    // divided by. The text is cut to the 28 columns kept for it, which holds the bar in place from
    // one operation to the next.
    EXPECT_EQ(cli::ProgressLine("Stripping header information and more", 0, 0, 0),
              "Stripping header information [##############################] 100%       0.0 MB/s");
    // A pipe's total is unknown: no bar, percentage or time left.
    EXPECT_EQ(cli::ProgressLine("Compressing", 12'300'000, -1, 0.123),
              "Compressing                       12.3 MB done     100.0 MB/s");
}

TEST(ProgressLine, FitsTheTerminalShorteningTheNameFirst)
{
    const std::string name = "a-very-long-report-name-for-the-board-2026.pdf";
    const std::string full = cli::ProgressLine("Compressing", 50'000'000, 100'000'000, 0.5);
    struct Case {
        std::size_t width;
        std::string line;
    } cases[] = {
        {200, name + ": " + full},
        // The start of the name goes first, the bar is kept whole.
        {120, "...or-the-board-2026.pdf: " + full},
        {20, "Compressing   50%"},
        {1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(cli::FittedProgressLine(name, "Compressing", 50'000'000, 100'000'000, 0.5, c.width), c.line);
    }
    // Every width gets a line shorter than itself, and a name in it as long as one fits.
    for (std::size_t width = 2; width <= 160; ++width) {
        SCOPED_TRACE(width);
        for (std::int64_t total : {std::int64_t {100'000'000}, std::int64_t {-1}}) {
            const std::string line = cli::FittedProgressLine(name, "Compressing", 50'000'000, total, 0.5, width);
            EXPECT_LT(line.size(), width);
            // From 60 columns on, the end of the name with its extension must still be visible,
            // whatever else had to go.
            if (width >= 60) {
                EXPECT_NE(line.find(".pdf: Compressing"), std::string::npos) << line;
            }
        }
    }
    // Names from a file are shown safely and measured in characters.
    EXPECT_EQ(cli::FittedProgressLine("\x1b[2J\xC3\xA9", "Copying", 0, 0, 0, 200).rfind("?[2J\xC3\xA9: Copying", 0), 0u);
}

TEST(ProgressLine, RedrawsInPlaceAndAlwaysClears)
{
    std::ostringstream err;
    // The bar gets a function that reads this variable by reference, so changing it later acts
    // like resizing the terminal.
    std::size_t columns = 200;
    cli::ProgressBar bar(err, true, [&] { return columns; });
    bar.Open("Compressing", "/data/report.pdf");
    bar.SetTotal(100);
    // The same position is drawn again only after the terminal changed its size.
    columns = 40;
    // The width is now 40, but the position is unchanged and no signal has come, so the narrow
    // line must not appear yet.
    bar.SetPosition(0);
    EXPECT_EQ(err.str().find(cli::FittedProgressLine("report.pdf", "Compressing", 0, 100, 0, 40)), std::string::npos);
    // raise returns after the handler has run, so the next SetPosition already knows of the
    // change. That makes it draw position 0 again, at the new width.
    std::raise(SIGWINCH);
    bar.SetPosition(0);
    bar.Close();
    const std::string text = err.str();
    EXPECT_EQ(text.find('\n'), std::string::npos);
    // rfind with position 0 can match just at the start, so this tests the beginning of the text.
    // The folder of "/data/report.pdf" is not shown.
    EXPECT_EQ(text.rfind("\rreport.pdf: Compressing", 0), 0u) << text;
    const std::string narrow = "\r" + cli::FittedProgressLine("report.pdf", "Compressing", 0, 100, 0, 40) + "\033[K";
    EXPECT_NE(text.find(narrow), std::string::npos) << text;
    // Close leaves the line empty: the last four bytes are the carriage return and the three-byte
    // sequence that erases to the end of the line.
    EXPECT_EQ(text.substr(text.size() - 4), "\r\033[K");
    std::ostringstream off;
    cli::ProgressBar disabled(off, false, [] { return std::size_t {80}; });
    disabled.Open("Compressing", "x");
    disabled.SetTotal(10);
    disabled.Close();
    EXPECT_EQ(off.str(), "");
}

} // namespace
} // namespace zarn::test
