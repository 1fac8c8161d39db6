/*
 * Runs real Qt dialogs built from the embedded templates and checks their commands, focus, keys,
 * modality and layout. RecordingDialog notes commands as "id code" strings: its Command override
 * fills seen with everything that arrives, while its responders fill handled, so a test can tell a
 * command that arrived from one that was answered. DialogFixture shows such a dialog through
 * Create and waits until it is active, because focus and key tests depend on that. Modal tests
 * call Execute, which blocks, so what should happen meanwhile is handed to WhenRunning beforehand.
 * Layout tests pair each widget with the template control of the same index.
 */
#include "ui/Dialog.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "UiTestSupport.h"
#include "ui/Controls.h"
#include "ui/DialogLook.h"
#include "ui/WindowStyles.h"

namespace zarn::test {
namespace {

using namespace zarn::ui;
using Calls = std::vector<std::string>;

// A dialog on the main template that records every command it sees.
class RecordingDialog : public Dialog {
public:
    Calls seen;
    Calls handled;
    // The limit of 6 is what EditsKeepToTheirLimitInBytes works with; changing it changes the
    // expected texts there.
    Edit source {*this, 101, 6};
    ListBox dump {*this, 109};
    // Runs inside a responder, so while the dialog is busy with a command. When empty, nothing
    // extra happens.
    std::function<void()> duringCommand;

    RecordingDialog() : Dialog(nullptr, "ZARN")
    {
        // Answers the two ids that occur twice in the template, the default button 120 and the
        // plain button 141. Other ids reach seen but not handled unless a test adds a responder.
        for (int id : {102, 107, 120, 141})
            Respond(id, [this, id](int code) {
                handled.push_back(std::to_string(id) + " " + std::to_string(code));
                if (duringCommand)
                    duringCommand();
            });
    }
    using Dialog::Respond;

protected:
    // Notes the command before handing it to the base class, so an id without a responder, such as
    // 999, is recorded too.
    void Command(int id, int code) override
    {
        seen.push_back(std::to_string(id) + " " + std::to_string(code));
        Dialog::Command(id, code);
    }
};

class DialogFixture : public ::testing::Test {
protected:
    // If the window does not become active, the fatal failure here keeps the test body from
    // running, instead of letting focus checks fail for the wrong reason.
    void SetUp() override
    {
        dialog.Create();
        dialog.Window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.Window()));
    }
    QWidget* Item(int id) { return dialog.Item(id); }
    // Events are processed at once so that commands caused by the focus change are already in seen
    // when this returns.
    void Focus(int id)
    {
        Item(id)->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }

    RecordingDialog dialog;
};

// Finds the button and the check box, not the shades that share their ids further down the
// template. As seen equals handled, each click gave exactly one command.
TEST_F(DialogFixture, DuplicateIdsFindTheEarlierControl)
{
    EXPECT_NE(qobject_cast<QPushButton*>(Item(102)), nullptr);
    EXPECT_NE(qobject_cast<QCheckBox*>(Item(107)), nullptr);
    QTest::mouseClick(Item(102), Qt::LeftButton);
    QTest::mouseClick(Item(107), Qt::LeftButton);
    EXPECT_EQ(dialog.handled, (Calls {"102 0", "107 0"}));
    EXPECT_EQ(dialog.seen, (Calls {"102 0", "107 0"}));
}

// No control has id 999, yet the command is recorded and the dialog stays open. Id 1 closes it,
// and the window's result is the id that ended it.
TEST_F(DialogFixture, EveryCommandIsSeenFirstAndOneAndTwoEndTheDialog)
{
    dialog.Send(999, 0);
    EXPECT_EQ(dialog.seen, (Calls {"999 0"}));
    EXPECT_TRUE(dialog.Window()->isVisible());
    dialog.Send(1, 0);
    EXPECT_FALSE(dialog.Window()->isVisible());
    EXPECT_EQ(dialog.Window()->result(), 1);
}

// Button 120 carries BS_DEFPUSHBUTTON in the template. The test looks at handled, because moving
// the focus from edit 104 to 141 also puts a focus command into seen.
TEST_F(DialogFixture, EnterPressesTheDefaultButtonAndKeepsTheFocus)
{
    Focus(104);
    QTest::keyClick(Item(104), Qt::Key_Return);
    EXPECT_EQ(dialog.handled, (Calls {"120 0"}));
    EXPECT_EQ(QApplication::focusWidget(), Item(104));
    // A focused push button is pressed instead.
    Focus(141);
    QTest::keyClick(Item(141), Qt::Key_Return);
    EXPECT_EQ(dialog.handled, (Calls {"120 0", "141 0"}));
}

TEST_F(DialogFixture, EscapeAndTheCloseBoxSendCancel)
{
    // No control in this template has id 2, so the command comes from the key itself.
    QTest::keyClick(Item(104), Qt::Key_Escape);
    EXPECT_EQ(dialog.seen, (Calls {"2 0"}));
    EXPECT_FALSE(dialog.Window()->isVisible());
    EXPECT_EQ(dialog.Window()->result(), 2);

    // A second dialog is needed because Escape has already ended the first one.
    RecordingDialog other;
    other.Create();
    other.Window()->close();
    EXPECT_EQ(other.seen, (Calls {"2 0"}));
    EXPECT_FALSE(other.Window()->isVisible());
}

TEST_F(DialogFixture, LeavingAnEditMeansAnotherControlOfTheDialog)
{
    Focus(101);
    Focus(104);
    // Code 512 tells that the edit lost the focus. Only 101 is listed, as the button focused
    // before it sends nothing on being left.
    EXPECT_EQ(dialog.seen, (Calls {"101 512"}));
    // Another window taking the focus is not leaving.
    Focus(101);
    // Going back to 101 has just left edit 104 and recorded a command for that, which must not
    // count below.
    dialog.seen.clear();
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    dialog.Window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.Window()));
    EXPECT_EQ(QApplication::focusWidget(), Item(101));
    EXPECT_EQ(dialog.seen, Calls {});
}

TEST_F(DialogFixture, TabFollowsTheTabStopsInTemplateOrder)
{
    // Lists the controls with WS_TABSTOP in template order. List boxes 109 and 118 lack that style
    // and are passed over. The closing 102 checks that Tab wraps from the last stop, 149, to the
    // first.
    const std::vector<int> order {102, 103, 101, 104, 150, 105, 107, 122, 108, 112, 113, 111, 120, 119, 1, 141, 149, 102};
    Focus(order[0]);
    for (std::size_t i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(dialog.IdOf(QApplication::focusWidget()), order[i]) << "after " << order[i - 1];
    }
}

TEST(Dialog, FocusStartsOnTheFirstTabStop)
{
    struct Case {
        const char* name;
        int first;
    };
    for (Case c : {Case {"ZARN", 102}, Case {"QUICK", 1}}) {
        SCOPED_TRACE(c.name);
        Dialog dialog(nullptr, c.name);
        int focused = 0;
        // Execute does not return until the dialog ends, so the focus is read from inside and
        // End(0) lets the call come back. The initial 0 matches neither expected id, so a probe
        // that never ran would show.
        WhenRunning([&] {
            ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.Window()));
            focused = dialog.IdOf(QApplication::focusWidget());
            dialog.End(0);
        });
        dialog.Execute();
        EXPECT_EQ(focused, c.first);
    }
}

TEST_F(DialogFixture, MnemonicsOfLabelsFocusTheNextControl)
{
    Focus(102);
    // Alt+P belongs to label 130, which takes no focus itself and passes it on to edit 104, the
    // control after it. Alt+M goes from label 131 to edit 105 in the same way.
    QTest::keyClick(dialog.Window(), Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), Item(104));
    QTest::keyClick(dialog.Window(), Qt::Key_M, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), Item(105));
    // Texts with SS_NOPREFIX show their '&'.
    dialog.SetItemText(121, "a&b");
    // A QLabel reads '&' as a mnemonic only when it has a buddy, so having none means the text
    // appears as "a&b".
    EXPECT_EQ(static_cast<QLabel*>(Item(121))->buddy(), nullptr);
}

TEST_F(DialogFixture, WhileACommandRunsTheDialogTakesNoInputAndStaysOpen)
{
    int nested = 0;
    dialog.Respond(1, [&](int) { ++nested; });
    // Tries the close box, a direct command, a click and Escape while command 141 is still
    // running.
    dialog.duringCommand = [&] {
        EXPECT_TRUE(dialog.IsBusy());
        dialog.Window()->close();
        dialog.Send(1, 0);
        QTest::mouseClick(Item(1), Qt::LeftButton);
        QTest::keyClick(Item(104), Qt::Key_Escape);
    };
    dialog.Send(141, 0);
    EXPECT_EQ(nested, 0);
    EXPECT_TRUE(dialog.Window()->isVisible());
    // The attempts are missing even from seen, so they were dropped before reaching Command. The
    // window is still open afterwards, so they were not merely put off until the responder
    // returned.
    EXPECT_EQ(dialog.seen, (Calls {"141 0"}));
    EXPECT_FALSE(dialog.IsBusy());
}

TEST_F(DialogFixture, EditsKeepToTheirLimitInBytes)
{
    // Limit 6 with the terminator: 5 bytes; 'é' takes two.
    auto* edit = static_cast<QLineEdit*>(Item(101));
    Focus(101);
    QTest::keyClicks(edit, "abcdefg");
    EXPECT_EQ(dialog.source.Text(), "abcde");
    edit->clear();
    // Two of these characters make 4 bytes and a third would make 6, over the 5 allowed. It is
    // refused whole, so no half character is left in the text.
    for (int i = 0; i < 3; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QString::fromUtf8("\xc3\xa9"));
        QApplication::sendEvent(edit, &press);
    }
    EXPECT_EQ(dialog.source.Text(), "\xc3\xa9\xc3\xa9");
    edit->clear();
    QTest::keyClicks(edit, "ABC");
    EXPECT_EQ(dialog.source.Text(), "ABC");  // ES_LOWERCASE is not applied
}

// Append returns the index of the new line, counted from 0, so the loop also proves that each line
// was kept. At Capacity it returns ErrorSpace and leaves the count alone, and after Clear the
// indices start at 0 again.
TEST_F(DialogFixture, ListBoxRefusesLinesWhenFull)
{
    for (int i = 0; i < ListBox::Capacity; ++i)
        ASSERT_EQ(dialog.dump.Append("line"), i);
    EXPECT_EQ(dialog.dump.Append("one more"), ListBox::ErrorSpace);
    EXPECT_EQ(dialog.dump.Count(), ListBox::Capacity);
    dialog.dump.Clear();
    EXPECT_EQ(dialog.dump.Append("first"), 0);
    EXPECT_EQ(dialog.dump.Line(0), "first");
}

TEST(Dialog, ModalRunReturnsTheEndResult)
{
    RecordingDialog dialog;
    // The widgets are looked up inside the lambda because Execute creates the window, without a
    // Create before it. The window is gone when Execute returns, so the result has to come from
    // the return value.
    WhenRunning([&] { QTest::mouseClick(dialog.Item(1), Qt::LeftButton); });
    EXPECT_EQ(dialog.Execute(), 1);
    EXPECT_EQ(dialog.Window(), nullptr);
    RecordingDialog other;
    WhenRunning([&] { QTest::keyClick(other.Window(), Qt::Key_Escape); });
    EXPECT_EQ(other.Execute(), 2);
}

TEST_F(DialogFixture, ModalChildBlocksItsParent)
{
    Dialog child(&dialog, "ABOUT");
    bool parentBlocked = false;
    // The click on the parent's button must be lost while the child runs. The same click after the
    // child has ended gets through, which shows that the block was lifted and that the first click
    // was not kept for later.
    WhenRunning([&] {
        QTest::mouseClick(Item(102), Qt::LeftButton);
        parentBlocked = dialog.handled.empty() && QApplication::activeModalWidget() == child.Window();
        EXPECT_EQ(child.Window()->parentWidget(), dialog.Window());
        QTest::mouseClick(child.Item(1), Qt::LeftButton);
    });
    EXPECT_EQ(child.Execute(), 1);
    EXPECT_TRUE(parentBlocked);
    QTest::mouseClick(Item(102), Qt::LeftButton);
    EXPECT_EQ(dialog.handled, (Calls {"102 0"}));
}

TEST(Dialog, ControlsSitWhereTheTemplatePutsThem)
{
    RecordingDialog dialog;
    dialog.Create();
    const DialogTemplate& t = dialog.Template();
    const BaseUnits units = dialog.Units();
    // Only the size is compared here; the window's position on the screen is left open.
    EXPECT_EQ(dialog.Window()->size(), UnitsToPixels(units, 0, 0, t.width, t.height).size());
    ASSERT_EQ(dialog.Items().size(), t.controls.size());
    for (std::size_t i = 0; i < t.controls.size(); ++i) {
        const ControlTemplate& c = t.controls[i];
        EXPECT_EQ(dialog.Items()[i]->geometry(), UnitsToPixels(units, c.x, c.y, c.width, c.height))
            << "control " << i + 1;
        // A widget's geometry is relative to its parent, so the check above means what it says
        // only if the parent is the dialog window itself.
        EXPECT_EQ(dialog.Items()[i]->parentWidget(), dialog.Window());
    }
}

TEST(Dialog, TextsKeepAllTheirWords)
{
    for (const char* name : {"ZARN", "PROGRESS", "QUICK", "ABOUT"}) {
        Dialog dialog(nullptr, name);
        dialog.Create();
        const DialogTemplate& t = dialog.Template();
        for (std::size_t i = 0; i < t.controls.size(); ++i) {
            auto* label = qobject_cast<QLabel*>(dialog.Items()[i]);
            if (!label || KindOf(t.controls[i]) != ControlKind::Text)
                continue;
            SCOPED_TRACE(std::string(name) + " \"" + t.controls[i].text + "\"");
            const QFontMetrics metrics(label->font());
            // With a buddy the '&' is a mnemonic mark that takes no room, so it is removed before
            // measuring; without one it is drawn and counts.
            const QString text = label->text().remove(label->buddy() ? "&" : "");
            const QRect box = label->contentsRect();
            // A box lower than two lines has to hold its text on one line, so the width decides. A
            // taller one may wrap, so the height of the wrapped text decides.
            if (box.height() < 2 * metrics.lineSpacing())
                EXPECT_LE(metrics.horizontalAdvance(text), box.width());
            else
                EXPECT_LE(metrics.boundingRect(box, Qt::TextWordWrap, text).height(), box.height());
            // Bounds how far a font may be shrunk to make its text fit: with a 10 point dialog
            // font a label needs at least 8 points.
            EXPECT_GE(label->font().pointSizeF(), 0.8 * dialog.Window()->font().pointSizeF());
        }
    }
}

TEST(DialogUnits, ScaleByTheFontsCharacterCell)
{
    const BaseUnits units {7, 14};
    // Horizontal units are quarters of the cell's width and vertical ones eighths of its height,
    // rounded to the nearest pixel. 20 * 7 / 4 and 20 * 14 / 8 both give 35, 346 * 7 / 4 = 605.5
    // becomes 606, and 233 * 14 / 8 = 407.75 becomes 408.
    EXPECT_EQ(UnitsToPixels(units, 20, 20, 346, 233), QRect(35, 35, 606, 408));
    EXPECT_EQ(UnitsToPixels({8, 16}, 3, 4, 151, 13), QRect(6, 8, 302, 26));
    QFont font;
    font.setPixelSize(13);
    const BaseUnits measured = BaseUnitsOf(font);
    EXPECT_GT(measured.cx, 3);
    EXPECT_EQ(measured.cy, QFontMetrics(font).height());
}

} // namespace
} // namespace zarn::test
