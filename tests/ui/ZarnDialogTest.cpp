/*
 * Drives the main dialog through its widgets and checks what it shows, enables and calls. Most
 * tests use a fixture whose dialog records the names passed on when a name field is left, so focus
 * changes can be checked without touching files. The button and dump tests call the dialog's own
 * functions on real files instead. The last test does without the fixture and runs a new dialog
 * for each way of ending it, since the result comes from Execute.
 */
#include "ui/ZarnDialog.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "MainDialogFixture.h"
#include "UiTestSupport.h"
#include "app/DialogItems.h"
#include "support/TestFiles.h"

namespace zarn::test {
namespace {

using Calls = std::vector<std::string>;

// The main dialog, recording what leaving the name fields calls.
class ObservedDialog : public ZarnDialog {
public:
    Calls chosen;
    // The base class is not called, so the made-up names typed in these tests are recorded but
    // never opened.
    void SourceChosen(const std::string& name) override { chosen.push_back("SourceChosen " + name); }
    void DestinationChosen(const std::string& name) override { chosen.push_back("DestinationChosen " + name); }
};

using ZarnDialogFixture = MainDialogFixtureOf<ObservedDialog>;

TEST_F(ZarnDialogFixture, StartsInTheResetState)
{
    EXPECT_EQ(dialog.Window()->windowTitle(), "Zarn");
    EXPECT_FALSE(dialog.Window()->windowIcon().isNull());
    EXPECT_EQ(Text(item::SourceName), "");
    EXPECT_EQ(Text(item::DestinationName), "");
    EXPECT_EQ(Text(item::Message), "No Message.");
    EXPECT_EQ(Text(item::SourceSize), "---");
    EXPECT_EQ(Text(item::DestinationSize), "---");
    for (int id : {item::FileType, item::AlwaysEmpty, item::Outcome, item::EncodingDate})
        EXPECT_EQ(Text(id), "") << id;
    // The ampersand marks the mnemonic: Alt+P for this label, Alt+M for the next.
    EXPECT_EQ(Text(item::PassphraseLabel), "Scramble with &Passphrase:");
    EXPECT_EQ(Text(item::MessageLabel), "Add &Message:");
    EXPECT_EQ(dialog.CheckState(item::Compress), 1);
    EXPECT_EQ(dialog.CheckState(item::Uuencode), 0);
    // Enabled while no source is named; an existing source file turns it off, as
    // ButtonsFollowWhichFilesExist shows.
    EXPECT_TRUE(Enabled(item::SourceClipboard));
    EXPECT_FALSE(Enabled(item::DestinationClipboard));
    EXPECT_FALSE(Enabled(item::KillSource));
    EXPECT_FALSE(Enabled(item::KillDestination));
    EXPECT_EQ(dialog.SourceDump.Count(), 0);
    EXPECT_EQ(dialog.ActiveProgress, nullptr);
    EXPECT_FALSE(dialog.Source.hasHeader);
}

TEST_F(ZarnDialogFixture, FieldsHaveTheirLimitsAndThePassphraseIsMasked)
{
    EXPECT_EQ(dialog.SourceEdit.LineEdit()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(dialog.PassphraseEdit.LineEdit()->echoMode(), QLineEdit::Password);
    struct Case {
        int id;
        int bytes;
    };
    for (Case c : {Case {item::SourceName, 4095}, Case {item::DestinationName, 4095}, Case {item::Passphrase, 1024},
                   Case {item::Message, 80}}) {
        SCOPED_TRACE(c.id);
        auto* edit = static_cast<QLineEdit*>(dialog.Item(c.id));
        edit->clear();
        Focus(c.id);
        // Inserts three characters too many in one go. For the message, 83 go in and 80 stay.
        edit->insert(QString(c.bytes + 3, 'A'));
        EXPECT_EQ(Text(c.id), std::string(c.bytes, 'A'));
        // A typed key must be refused as well once the field is full.
        QTest::keyClick(edit, Qt::Key_B);
        EXPECT_EQ(Text(c.id), std::string(c.bytes, 'A'));
    }
}

TEST_F(ZarnDialogFixture, LeavingANameFieldShowsThatFile)
{
    Focus(item::SourceName);
    QTest::keyClicks(dialog.Item(item::SourceName), "/tmp/In.TXT");
    // Moving the focus is what reports the name. The passphrase field lies between the two name
    // fields, so the source is reported before the destination gets the focus.
    Focus(item::Passphrase);
    Focus(item::DestinationName);
    QTest::keyClicks(dialog.Item(item::DestinationName), "/tmp/Out");
    QTest::mouseClick(dialog.Item(item::Reset), Qt::LeftButton);
    // Exactly one call for each field: the click on Reset takes the focus from the destination and
    // must add no further call.
    EXPECT_EQ(dialog.chosen, (Calls {"SourceChosen /tmp/In.TXT", "DestinationChosen /tmp/Out"}));
}

TEST_F(ZarnDialogFixture, AButtonsMnemonicLeavesTheNameFieldFirst)
{
    Type(item::SourceName, "/tmp/In.TXT");
    QTest::keyClick(dialog.Window(), Qt::Key_B, Qt::AltModifier);
    // The name is reported only if the focus leaves the field, so Alt+B has to move it to the
    // browse button as well as press that button.
    EXPECT_EQ(dialog.chosen, (Calls {"SourceChosen /tmp/In.TXT"}));
    EXPECT_EQ(fileBoxes.shown, (std::vector<std::string> {"Open Source file"}));
    EXPECT_EQ(QApplication::focusWidget(), dialog.Item(item::SourceBrowse));
    // A check box's mnemonic as well, and it ticks the box.
    Type(item::DestinationName, "/tmp/Out");
    QTest::keyClick(dialog.Window(), Qt::Key_U, Qt::AltModifier);
    EXPECT_EQ(dialog.chosen.back(), "DestinationChosen /tmp/Out");
    EXPECT_EQ(dialog.CheckState(item::Uuencode), 1);
}

TEST_F(ZarnDialogFixture, ButtonsFollowWhichFilesExist)
{
    TestDir dir;
    const std::string file = dir.Write("a.bin", "abc");
    // SetText moves no focus, so nothing is reported and UpdateButtons has to be called by hand.
    dialog.SourceEdit.SetText(file);
    dialog.DestinationEdit.SetText(file);
    dialog.UpdateButtons();
    EXPECT_FALSE(Enabled(item::SourceClipboard));
    EXPECT_TRUE(Enabled(item::KillSource));
    EXPECT_TRUE(Enabled(item::DestinationClipboard));
    EXPECT_TRUE(Enabled(item::KillDestination));
    // Only the destination changes to a missing file, so its two buttons must go off.
    dialog.DestinationEdit.SetText(dir.Path("none"));
    dialog.UpdateButtons();
    EXPECT_FALSE(Enabled(item::DestinationClipboard));
    EXPECT_FALSE(Enabled(item::KillDestination));
}

TEST_F(ZarnDialogFixture, HexDumpStopsWhenTheListIsFull)
{
    TestDir dir;
    ZarnDialog::HexDump(dir.Write("ab.txt", "AB\n"), dialog.SourceDump);
    ASSERT_EQ(dialog.SourceDump.Count(), 1);
    // Each line holds 8 bytes: 24 columns of hex, then 8 of text. The three bytes here fill 9 hex
    // columns and 3 text columns, spaces pad the rest, and the line feed shows as a dot.
    EXPECT_EQ(dialog.SourceDump.Line(0), "41 42 0a                AB.     ");
    // The 100 bytes beyond a full list would need 13 more lines, 12 full and one of 4 bytes; these
    // must be dropped.
    ZarnDialog::HexDump(dir.Write("big.bin", RandomBytes(8 * ui::ListBox::Capacity + 100)), dialog.SourceDump);
    EXPECT_EQ(dialog.SourceDump.Count(), ui::ListBox::Capacity);
    // A file that cannot be read still clears the list, so the dump of the previous file does not
    // stay.
    ZarnDialog::HexDump(dir.Path("none"), dialog.SourceDump);
    EXPECT_EQ(dialog.SourceDump.Count(), 0);
}

struct EndCase {
    const char* how;
    std::function<void(ZarnDialog&)> act;
    // What Execute must return: 1 for Ok, 2 for Esc and the close box.
    int result;
};

TEST(ZarnDialogRun, OkEscapeAndCloseEndTheRun)
{
    const EndCase cases[] = {
        {"Ok", [](ZarnDialog& d) { QTest::mouseClick(d.Item(item::Ok), Qt::LeftButton); }, 1},
        {"Esc", [](ZarnDialog& d) { QTest::keyClick(d.Window(), Qt::Key_Escape); }, 2},
        {"close box", [](ZarnDialog& d) { d.Window()->close(); }, 2},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.how);
        ZarnDialog dialog;
        // The action has to happen inside Execute, so it is queued for its event loop. If it fails
        // to end the run, the timer does so after 2 seconds with -1, which matches no expected
        // result, so the test fails instead of hanging. The window is the timer's context, so the
        // timer cannot fire once the window is destroyed.
        WhenRunning([&] {
            // Ends a run that the action did not end.
            QTimer::singleShot(2000, dialog.Window(), [&] { dialog.End(-1); });
            c.act(dialog);
        });
        EXPECT_EQ(dialog.Execute(), c.result);
    }
}

} // namespace
} // namespace zarn::test
