/*
 * Holds the embedded dialog templates against tables that spell out each expected control, and
 * feeds the parser small hand-written templates to see what it accepts and how it complains. A
 * DialogRow gives the frame of a dialog and points to an array of Row, which the table test walks
 * in step with the parsed controls, so the order of the rows is checked as well. FindTemplate
 * supplies the embedded templates, and KindOf maps a parsed control to the ControlKind used in the
 * tables. The parser test calls ParseTemplate directly and uses none of the tables.
 */
#include "ui/DialogTemplate.h"

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/WindowStyles.h"

namespace zarn::test {
namespace {

using namespace zarn::ui;
using K = ControlKind;

// One expected control, measured in the template's own units rather than pixels. Ids repeat within
// a dialog and -1 is shared by many texts, so a row is matched by its position in the array and
// not by its id.
struct Row {
    ControlKind kind;
    int id;
    const char* text;
    int x, y, width, height;
    std::uint32_t style;  // besides WS_CHILD | WS_VISIBLE
};

constexpr std::uint32_t Shade = 0x8001;
// Used by the two file name fields, 101 and 111. ES_LOWERCASE has to be in the parsed style even
// though the running edit does not apply it.
constexpr std::uint32_t EditName = WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_LOWERCASE | ES_RIGHT;
constexpr std::uint32_t EditPlain = WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
constexpr std::uint32_t Left = SS_LEFT | WS_GROUP;
constexpr std::uint32_t Centred = SS_CENTER | WS_GROUP;
// With SS_NOPREFIX an ampersand is shown as it is, where the plain Left and Centred texts may use
// it to mark a mnemonic.
constexpr std::uint32_t LeftNoPrefix = SS_LEFT | SS_NOPREFIX | WS_GROUP;
constexpr std::uint32_t CentredNoPrefix = SS_CENTER | SS_NOPREFIX | WS_GROUP;
// LBS_NOINTEGRALHEIGHT keeps a list box at exactly the template's height instead of shrinking it
// to whole lines.
constexpr std::uint32_t Dump = WS_BORDER | WS_VSCROLL | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT;
constexpr std::uint32_t Check = BS_AUTOCHECKBOX | WS_TABSTOP;

// The order carries meaning. Button 102 and check box 107 come before the shades with the same
// ids, so a lookup by id finds them first. Labels 130 and 131 stand directly before edits 104 and
// 105, which their mnemonics focus. The tab order follows these rows too, so moving one changes
// how the dialog behaves.
const Row ZarnRows[] = {
    {K::PushButton, 102, "&Browse...", 46, 27, 37, 14, WS_TABSTOP},
    {K::PushButton, 103, "from &Clipboard", 86, 27, 63, 14, WS_TABSTOP},
    {K::Edit, 101, "", 8, 45, 141, 12, EditName},
    {K::Text, 130, "(un)Scramble with &passphrase:", 9, 64, 141, 8, Left},
    {K::Edit, 104, "", 8, 73, 141, 12, EditPlain},
    {K::CheckBox, 150, "strong encr&yption", 8, 86, 90, 8, Check},
    {K::Text, 131, "&Message to add to file:", 8, 94, 141, 8, Left},
    {K::Edit, 105, "", 8, 105, 141, 12, EditPlain},
    {K::Shade, 102, "", 3, 20, 151, 209, Shade},
    {K::Text, 121, "file type", 8, 126, 141, 8, CentredNoPrefix},
    {K::Text, 123, "", 43, 219, 106, 8, LeftNoPrefix},
    {K::Text, 124, "", 233, 219, 106, 8, LeftNoPrefix},
    {K::CheckBox, 107, "&uuencode", 8, 138, 45, 8, Check},
    {K::CheckBox, 122, "c&ompress", 8, 148, 45, 8, Check},
    {K::PushButton, 108, "&Kill source file now", 55, 140, 93, 14, WS_TABSTOP},
    {K::PushButton, 112, "Br&owse...", 236, 27, 37, 14, WS_TABSTOP},
    {K::PushButton, 113, "&to Clipboard", 276, 27, 63, 14, WS_TABSTOP},
    {K::Edit, 111, "", 198, 45, 141, 12, EditName},
    {K::Text, 114, "?", 198, 75, 141, 8, CentredNoPrefix},
    {K::Text, 115, "success", 198, 94, 141, 8, CentredNoPrefix},
    {K::Shade, 102, "", 193, 20, 151, 209, Shade},
    {K::Text, 117, "encoded date/time", 199, 126, 141, 8, LeftNoPrefix},
    {K::BorButton, 120, "&>>>", 157, 87, 32, 20, WS_TABSTOP | BS_DEFPUSHBUTTON},
    {K::BorButton, 119, "&About", 157, 184, 32, 20, WS_TABSTOP},
    {K::BorButton, 1, "&Ok", 157, 207, 32, 20, WS_TABSTOP},
    {K::Text, -1, "&Destination", 198, 6, 141, 8, Centred},
    {K::ListBox, 109, "", 7, 161, 141, 56, Dump},
    {K::ListBox, 118, "", 198, 161, 141, 56, Dump},
    {K::Text, -1, "File :", 8, 30, 30, 8, Left},
    {K::Shade, 107, "", 3, 4, 151, 13, Shade},
    {K::Shade, 107, "", 193, 4, 151, 13, Shade},
    {K::Text, -1, "&Source", 8, 6, 141, 8, Centred},
    {K::Text, -1, "Perform", 155, 112, 36, 9, Centred | WS_BORDER},
    {K::Text, -1, "File :", 198, 30, 30, 8, Left},
    {K::Text, -1, "File Size:", 7, 219, 34, 8, Left},
    {K::Text, -1, "File Size:", 198, 219, 34, 8, Left},
    {K::BorButton, 141, "&Reset", 157, 5, 32, 20, WS_TABSTOP},
    {K::PushButton, 149, "Kill destination file no&w", 246, 140, 93, 14, WS_TABSTOP},
};

const Row ProgressRows[] = {
    {K::Icon, 10000, "10000", 9, 8, 16, 16, WS_GROUP | SS_ICON},
    {K::Text, 201, "Text", 32, 12, 100, 8, WS_GROUP | SS_CENTER | SS_NOPREFIX},
    {K::Shade, 202, "", 4, 4, 133, 24, Shade},
};

// Close stands before Who? and is the first row with WS_TABSTOP, which is why the focus starts on
// id 1 in this dialog.
const Row QuickRows[] = {
    {K::Text, -1, "What does ZARN do?", 20, 18, 67, 8, Left},
    {K::WhiteRect, -1, "", 287, 10, 28, 26, SS_WHITERECT | WS_BORDER},
    {K::Icon, -1, "4500", 293, 15, 16, 16, SS_ICON},
    {K::BorButton, 1, "&Close", 281, 214, 32, 20, WS_TABSTOP | BS_DEFPUSHBUTTON},
    {K::Text, -1, "Compression/Decompression", 20, 82, 99, 8, Left},
    {K::Text, -1, "Scrambling/Descrambling", 124, 82, 85, 8, Left},
    {K::Text, -1, "Uuencoding/Uudecoding", 214, 82, 79, 8, Left},
    {K::Text, -1,
     "ZARN incorporates routines for the three most frequently used file processing methods - performing any "
     "choice of them at once:",
     19, 48, 292, 17, Left},
    {K::Shade, 101, "", 10, 13, 87, 18, Shade},
    {K::Shade, 102, "", 10, 43, 307, 28, Shade},
    {K::Shade, 103, "", 10, 77, 307, 74, Shade},
    {K::Text, -1, "to save space", 20, 95, 49, 10, Left},
    {K::Text, -1, "weak, not for secrets", 124, 96, 85, 8, Left},
    {K::Text, -1, "to transfer files by electronic mail ", 214, 95, 81, 17, Left},
    {K::Text, -1, "to save time", 20, 110, 65, 8, Left},
    {K::Text, -1, "to save transmission costs", 20, 126, 94, 8, Left},
    {K::Text, -1, "to prevent accidental information disclosure", 124, 110, 70, 25, Left},
    {K::Text, -1, "to transfer files via channels that are not 8-bit \"clean\"", 214, 118, 75, 23, Left},
    {K::Text, -1, "Simply check the options wanted. Only \"strong encryption\" protects data.", 20, 162,
     280, 8, Left},
    {K::Text, -1, "The source file format is determined automatically and appropriate action taken.", 20, 171, 266,
     8, Left},
    {K::Text, -1, "To uudecode, please make sure the first non-empty line is the \"begin\" line.", 20, 180, 258, 8,
     Left},
    {K::Text, -1,
     "To handle email-Text, please make extensive usage of the \"Copy from/to Clipboard\" facilities.", 20,
     189, 295, 17, Left},
    {K::Shade, 104, "", 10, 157, 307, 52, Shade},
    {K::Text, -1, "Please read the manual.", 20, 218, 85, 8, Left},
    {K::Shade, 105, "", 10, 214, 98, 17, Shade},
    {K::BorButton, 750, "&Who?", 244, 214, 32, 20, WS_TABSTOP},
};

// The expected frame of one dialog. The rows are borrowed from a static array, and since a pointer
// loses the array's length, count has to carry it.
struct DialogRow {
    const char* name;
    const char* windowClass;
    const char* caption;
    int x, y, width, height;
    std::uint32_t style;
    const Row* rows;
    std::size_t count;  // 0: the rows are only a part of the controls
};

// Strings are compared exactly, so the lower-case "bordlg" of PROGRESS is as binding as the
// "BorDlg" of the others. ABOUT has only its frame checked here; its button has a test of its own.
const DialogRow Dialogs[] = {
    {"ZARN", "BorDlg", "Zarn", 20, 20, 346, 233, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
     ZarnRows, std::size(ZarnRows)},
    {"PROGRESS", "bordlg", "Progress", 0, 0, 142, 60, 0x90880080, ProgressRows, std::size(ProgressRows)},
    {"QUICK", "BorDlg", "Quick Info...", 5, 12, 327, 238, 0x90c80080, QuickRows, std::size(QuickRows)},
    {"ABOUT", "BorDlg", "About Zarn", 4, 12, 315, 126, 0x90c80080, nullptr, 0},
};

// CheckAllTemplates returns one list of complaints. Comparing it with an empty list, rather than
// testing for emptiness, makes a failure print them.
TEST(DialogTemplate, EveryEmbeddedTemplateParses) { EXPECT_EQ(CheckAllTemplates(), std::vector<std::string> {}); }

TEST(DialogTemplate, DialogsMatchTheirTables)
{
    for (const DialogRow& d : Dialogs) {
        SCOPED_TRACE(d.name);
        const DialogTemplate& t = FindTemplate(d.name);
        EXPECT_EQ(t.windowClass, d.windowClass);
        EXPECT_EQ(t.caption, d.caption);
        EXPECT_EQ(t.font, "system");
        // Putting the four numbers into a vector reports a wrong place or size as one failure with
        // all of them visible.
        EXPECT_EQ((std::vector<int> {t.x, t.y, t.width, t.height}), (std::vector<int> {d.x, d.y, d.width, d.height}));
        EXPECT_EQ(t.style, d.style);
        if (d.count == 0)
            continue;
        // Must be fatal, because the loop below indexes t.controls up to d.count. A wrong count
        // therefore also ends the test for the dialogs that follow.
        ASSERT_EQ(t.controls.size(), d.count);
        for (std::size_t i = 0; i < d.count; ++i) {
            // Controls are counted from 1 in the trace, so "control 1" is rows[0].
            SCOPED_TRACE("control " + std::to_string(i + 1));
            const Row& r = d.rows[i];
            const ControlTemplate& c = t.controls[i];
            EXPECT_EQ(KindOf(c), r.kind);
            EXPECT_EQ(c.id, r.id);
            EXPECT_EQ(c.text, r.text);
            EXPECT_EQ((std::vector<int> {c.x, c.y, c.width, c.height}),
                      (std::vector<int> {r.x, r.y, r.width, r.height}));
            // The tables leave out the two bits that every control has, so they are added before
            // comparing. The actual style is printed in hex for reading the bits.
            EXPECT_EQ(c.style, r.style | WS_CHILD | WS_VISIBLE) << std::hex << c.style;
        }
    }
}

// Looks for id 1 by a scan instead of a full table. The count at the end is essential: without it
// a template lacking the button would pass, as the checks in the loop would never run. It also
// catches a second control with the same id.
TEST(DialogTemplate, AboutHasItsDefaultButton)
{
    const DialogTemplate& about = FindTemplate("ABOUT");
    int buttons = 0;
    for (const ControlTemplate& c : about.controls) {
        if (c.id != 1)
            continue;
        ++buttons;
        EXPECT_EQ(KindOf(c), K::PushButton);
        EXPECT_EQ((std::vector<int> {c.x, c.y, c.width, c.height}), (std::vector<int> {95, 106, 125, 14}));
        EXPECT_EQ(c.style, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON);
    }
    EXPECT_EQ(buttons, 1);
}

TEST(DialogTemplate, MalformedLinesNameTheirLine)
{
    const std::string head = "dialog T\nat 0,0 size 10x10\n";
    struct Case {
        const char* line;
        const char* error;
    };
    // Each line breaks one thing: a missing closing quote, an unknown style name, a semicolon in
    // the position, a word for the id, text without quotes, and an "at" line without "size". Only
    // the missing quote has a message of its own.
    const Case cases[] = {
        {"Button 1 \"Ok 1,1 5x5", "line 3: unterminated text"},
        {"Button 1 \"Ok\" 1,1 5x5 WS_NOSUCH", "line 3: cannot read"},
        {"Button 1 \"Ok\" 1;1 5x5", "line 3: cannot read"},
        {"Button one \"Ok\" 1,1 5x5", "line 3: cannot read"},
        {"Button 1 Ok 1,1 5x5", "line 3: cannot read"},
        {"at 0,0 10x10", "line 3: cannot read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string error;
        EXPECT_FALSE(ParseTemplate(head + c.line + "\n", error));
        // rfind with position 0 can match only at the very start, so it gives 0 when the message
        // begins with the expected words and npos otherwise. Whatever follows the prefix is left
        // open.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    std::string error;
    // A text of comments alone has no malformed line, yet it is refused because it describes no
    // dialog.
    EXPECT_FALSE(ParseTemplate("# no dialog\n", error));
    auto parsed = ParseTemplate(head + "Static -1 \"a \\\"b\\\" \\\\\" 1,2 3x4 0x8001|WS_GROUP # note\n", error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(parsed->controls.at(0).text, "a \"b\" \\");
    EXPECT_EQ(parsed->controls.at(0).style, WS_CHILD | WS_VISIBLE | 0x8001 | WS_GROUP);
}

} // namespace
} // namespace zarn::test
