/*
 * Checks what the main dialog shows once a source or destination has been named: size, file type,
 * date, message, labels, ticks, dump and the proposed destination. SourceDisplay runs once for
 * each SourceAnalysis entry, which writes its own file, and then compares the fields with the
 * entry. The name is typed and left with Tab, as leaving the field is what starts the analysis;
 * some tests call SourceChosen instead. Names without a directory are resolved in the fixture's
 * test directory, where the files are written.
 */
#include <functional>

#include <gtest/gtest.h>
#include <QDir>

#include "MainDialogFixture.h"
#include "transfer/Clock.h"

namespace zarn::test {
namespace {

using Texts = std::vector<std::string>;

// Three bytes of a line that has room for eight. The hex part is padded so that the text part
// still starts at column 24, the text part is padded to eight characters, and the newline appears
// as a dot.
const char* const DumpOfAB = "41 42 0a                AB.     ";

// The header of a file encoded on 7 March 1996 at 14:05:08.
ZarnHeader HeaderOf(bool compressed, bool scrambled, const std::string& name, const std::string& message)
{
    // FillHeader has to run while the fixed clock is set, as the date shown later comes from the
    // header. The clock is released straight after, so nothing else in the test sees 1996.
    SetClock([] { return DateTime {1996, 3, 7, 14, 5, 8, 0}; });
    ZarnHeader header = FillHeader(compressed, scrambled, scrambled ? 77 : 0, name, message);
    SetClock({});
    return header;
}

// One kind of source and all that the dialog should show for it. A null pointer has two meanings:
// a null size is not compared at all, while a null firstDumpLine demands an empty dump.
struct SourceAnalysis {
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    // "Missing" is also looked up by name, to expect the error box.
    const char* name;
    // Writes the source into the directory; returns the name to type.
    std::function<std::string(const TestDir&)> make;
    const char* size;
    const char* fileType;
    const char* date;
    const char* message;
    // True selects the decoding labels and expects the compress and uuencode boxes to be disabled.
    bool headed;
    const char* destination;  // relative to the directory
    const char* firstDumpLine;
    bool keepsOptions;        // ticks and passphrase as they were
};

// GoogleTest finds this by the argument's namespace and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const SourceAnalysis& kind, std::ostream* out) { *out << kind.name; }

// Missing and Empty both have no dump and still get a proposed destination; they differ in the
// size, "---" against "0", and in the error box.
const SourceAnalysis sourceKinds[] = {
    {"Plain", [](const TestDir& d) { d.Write("notes.txt", "AB\n"); return "notes.txt"; }, "3",
     "no ZARN header", "", "No Message.", false, "notes.zrn", DumpOfAB, true},
    {"Headed",
     [](const TestDir& d) {
         // The message is stored with one byte for each character and shown as UTF-8, so \xfc
         // becomes \xc3\xbc. The literal is split before the last letter because 'e' is a hex
         // digit and would be taken into the escape.
         d.Write("r.zrn", HeadedBytes(HeaderOf(true, true, "report.txt", "Gr\xfc\xdf" "e"), "AB"));
         return "r.zrn";
     },
     "146", "compressed scrambled", "File  encoded :  07.03.1996 14:05:08", "Gr\xc3\xbc\xc3\x9f" "e", true,
     "report.txt", "5a 41 52 4e 00 01 01 02 ZARN....", true},
    {"UuencodedHeaded",
     [](const TestDir& d) {
         // Two names compete here: r.zrn on the "begin" line and plain.doc in the header. The
         // header's name becomes the destination.
         d.Write("r.uue", Uuencoded(d, HeadedBytes(HeaderOf(false, false, "plain.doc", "")), "r.zrn"));
         return "r.uue";
     },
     nullptr, "uncompressed unscrambled uuencoded", "File  encoded :  07.03.1996 14:05:08", "No Message.", true,
     "plain.doc", "62 65 67 69 6e 20 36 34 begin 64", true},
    {"UuencodedPlain",
     [](const TestDir& d) {
         // Without a header the name on the "begin" line is proposed, cut down to pic.gif. This is
         // the one kind that clears the compress tick and the passphrase.
         d.Write("pic.uue", Uuencoded(d, "GIF89a", "sub/pic.gif"));
         return "pic.uue";
     },
     nullptr, "no ZARN header uuencoded", "", "No Message.", false, "pic.gif", "62 65 67 69 6e 20 36 34 begin 64",
     false},
    {"Missing", [](const TestDir&) { return "gone.txt"; }, "---", "no ZARN header", "", "No Message.", false,
     "gone.zrn", nullptr, true},
    {"Empty", [](const TestDir& d) { d.Write("empty.bin", ""); return "empty.bin"; }, "0", "no ZARN header", "",
     "No Message.", false, "empty.zrn", nullptr, true},
};

// The fixture is already a GoogleTest test class, so the parameter comes in through
// WithParamInterface rather than TestWithParam, which would bring a second Test base.
class SourceDisplay : public MainDialogFixtureOf<ZarnDialog>, public ::testing::WithParamInterface<SourceAnalysis> {};

TEST_P(SourceDisplay, ShowsWhatTheSourceIs)
{
    const SourceAnalysis& kind = GetParam();
    const std::string typed = kind.make(dir);
    const std::string path = dir.Path(typed);
    // Typed before the source, so that the analysis has a passphrase to keep or to clear.
    Type(item::Passphrase, "secret");
    Type(item::SourceName, typed);
    Tab();

    // The short name that was typed is replaced by its full path.
    EXPECT_EQ(Text(item::SourceName), path);
    if (kind.size) {
        EXPECT_EQ(Text(item::SourceSize), kind.size);
    }
    EXPECT_EQ(Text(item::FileType), kind.fileType);
    EXPECT_EQ(Text(item::EncodingDate), kind.date);
    EXPECT_EQ(Text(item::Message), kind.message);
    EXPECT_EQ(Text(item::PassphraseLabel), kind.headed ? "Unscramble with &Passphrase:" : "Scramble with &Passphrase:");
    EXPECT_EQ(Text(item::MessageLabel), kind.headed ? "Message from File:" : "Add &Message:");
    EXPECT_EQ(Enabled(item::Compress), !kind.headed);
    EXPECT_EQ(Enabled(item::Uuencode), !kind.headed);
    EXPECT_EQ(dialog.CheckState(item::Compress), kind.keepsOptions ? 1 : 0);
    EXPECT_EQ(Text(item::Passphrase), kind.keepsOptions ? "secret" : "");
    EXPECT_EQ(Text(item::DestinationName), dir.Path(kind.destination));
    // The destination is only a proposal so far; no such file exists, so it has no size and no
    // dump.
    EXPECT_EQ(Text(item::DestinationSize), "---");
    EXPECT_EQ(dialog.DestinationDump.Count(), 0);
    if (kind.firstDumpLine) {
        EXPECT_EQ(dialog.SourceDump.Line(0), kind.firstDumpLine);
    } else {
        EXPECT_EQ(dialog.SourceDump.Count(), 0);
    }
    EXPECT_EQ(boxes.shown, std::string(kind.name) == "Missing"
                               ? Texts {"0x10 Operation failed.|Error opening file " + path +
                                        " for reading. No such file or directory."}
                               : Texts {});
    // Holds for the uuencoded kinds as well, whose contents have to be decoded to find out what
    // they are.
    EXPECT_TRUE(TempFilesLeft().empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, SourceDisplay, ::testing::ValuesIn(sourceKinds),
                         [](const auto& info) { return std::string(info.param.name); });

using DisplayFixture = MainDialogFixtureOf<ZarnDialog>;

TEST_F(DisplayFixture, ProposesADestinationForEachSource)
{
    ASSERT_EQ(::mkdir(dir.Path("in").c_str(), 0700), 0);
    struct Case {
        const char* source;  // in "in/"
        std::string bytes;
        const char* proposal;  // relative to the current directory
    };
    const auto headed = [](const char* stored) { return HeadedBytes(FillHeader(true, false, 0, stored, "")); };
    // A plain source gets its proposal beside itself, with only the last extension replaced:
    // a.tar.gz gives a.tar.zrn, and the leading dot of .profile starts no extension. A stored name
    // goes to the current directory, reduced to what follows the last slash or backslash. An empty
    // name or ".." falls back to the source's own name without its extension, and control
    // characters become underscores.
    const Case cases[] = {
        {"Report.TXT", "x", "in/Report.zrn"},
        {"README", "x", "in/README.zrn"},
        {"a.tar.gz", "x", "in/a.tar.zrn"},
        {".profile", "x", "in/.profile.zrn"},
        {"up.zrn", headed("../../etc/passwd"), "passwd"},
        {"root.zrn", headed("/etc/x"), "x"},
        {"dos.zrn", headed("..\\..\\WIN.INI"), "WIN.INI"},
        {"dots.zrn", headed(".."), "dots"},
        {"bare.zrn", headed(""), "bare"},
        {"ctl.zrn", headed("a\x01" "b\tc"), "a_b_c"},
        {"1252.zrn", headed("na\xefve.txt"), "na\xc3\xafve.txt"},
        {"begin.uue", Uuencoded(dir, "data", "../x/y.bin"), "y.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const std::string path = dir.Write(std::string("in/") + c.source, c.bytes);
        dialog.SourceChosen(path);
        EXPECT_EQ(Text(item::DestinationName), dir.Path(c.proposal));
    }
}

TEST_F(DisplayFixture, DestinationShowsItsSizeAndDump)
{
    dir.Write("out.bin", "AB\n");
    // Nothing in this test creates sub, so the path has to be shortened as text and not by asking
    // the file system.
    Type(item::DestinationName, "./sub/../out.bin");
    Tab();
    EXPECT_EQ(Text(item::DestinationName), dir.Path("out.bin"));
    EXPECT_EQ(Text(item::DestinationSize), "3");
    ASSERT_EQ(dialog.DestinationDump.Count(), 1);
    EXPECT_EQ(dialog.DestinationDump.Line(0), DumpOfAB);
    EXPECT_TRUE(Enabled(item::DestinationClipboard));
    EXPECT_TRUE(Enabled(item::KillDestination));
}

TEST_F(DisplayFixture, EmptyingTheSourceResetsAllButThePassphrase)
{
    // Starts from a headed source with a message, so that the label, message and date checked
    // below really have to change back.
    dialog.SourceChosen(dir.Write("r.zrn", HeadedBytes(HeaderOf(false, true, "a.txt", "hello"))));
    Type(item::Passphrase, "secret");
    // Set directly, since the box is disabled for a headed source and a click would do nothing.
    dialog.UuencodeCheck.SetState(1);
    Type(item::SourceName, "");
    Tab();
    for (int id : {item::SourceName, item::DestinationName, item::FileType, item::EncodingDate, item::Outcome})
        EXPECT_EQ(Text(id), "") << id;
    EXPECT_EQ(Text(item::Message), "No Message.");
    EXPECT_EQ(Text(item::SourceSize), "---");
    EXPECT_EQ(Text(item::PassphraseLabel), "Scramble with &Passphrase:");
    EXPECT_EQ(dialog.CheckState(item::Uuencode), 0);
    // Compress goes back to ticked, its initial state, while uuencode goes back to unticked.
    EXPECT_EQ(dialog.CheckState(item::Compress), 1);
    EXPECT_EQ(dialog.SourceDump.Count(), 0);
    EXPECT_EQ(Text(item::Passphrase), "secret");
}

TEST_F(DisplayFixture, BrowseBoxesChooseOrChangeNothing)
{
    const std::string file = dir.Write("notes.txt", "AB\n");
    // One answer for each of the four clicks below, in order; nullopt stands for a cancelled box,
    // which must leave the fields as they were.
    fileBoxes.answers = {std::nullopt, file, std::nullopt, dir.Path("other.zrn")};
    Click(item::SourceBrowse);
    EXPECT_EQ(Text(item::SourceName), "");
    Click(item::SourceBrowse);
    EXPECT_EQ(Text(item::SourceName), file);
    // Choosing a source in the box also proposes a destination, just as typing its name does.
    EXPECT_EQ(Text(item::DestinationName), dir.Path("notes.zrn"));
    Click(item::DestinationBrowse);
    EXPECT_EQ(Text(item::DestinationName), dir.Path("notes.zrn"));
    Click(item::DestinationBrowse);
    EXPECT_EQ(Text(item::DestinationName), dir.Path("other.zrn"));
    EXPECT_EQ(fileBoxes.shown,
              (Texts {"Open Source file", "Open Source file", "Save Destination file", "Save Destination file"}));

    const QStringList filters = ui::FileBoxFilters();
    ASSERT_EQ(filters.size(), 2);
    EXPECT_TRUE(filters[0].startsWith("All files"));
    EXPECT_TRUE(filters[1].startsWith("Zarn-encoded files (*.ZRN)"));
    // Takes what follows the last '(' and drops the closing bracket, which leaves the bare pattern
    // for QDir::match.
    const QString zrn = filters[1].section('(', -1).chopped(1);
    EXPECT_TRUE(QDir::match(zrn, "A.ZRN"));
    EXPECT_TRUE(QDir::match(zrn, "a.zrn"));
    EXPECT_FALSE(QDir::match(zrn, "a.zip"));
}

} // namespace
} // namespace zarn::test
