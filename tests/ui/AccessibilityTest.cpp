// Mnemonics and what assistive tools read of the main dialog.

#include <algorithm>
#include <chrono>
#include <thread>
#include <set>

#include <gtest/gtest.h>
#include <QAccessible>
#include <QLabel>
#include <QTest>

#include "MainDialogFixture.h"
#include "UiTestSupport.h"
#include "app/DialogItems.h"
#include "support/FaultyFiles.h"
#include "transfer/MessageBox.h"
#include "ui/Accessibility.h"
#include "ui/ProgressDialog.h"
#include "ui/QuickInfoDialog.h"

namespace zarn::test {
namespace {

// The main dialog with the names typed in; every command is recorded, none runs.
class QuietDialog : public ZarnDialog {
public:
    // Collects over a whole test and is not cleared between cases, so a press in an early case
    // would make the later comparisons with an empty list fail too.
    std::vector<int> commands;
    // Both hooks are emptied because the tests type names such as "in.txt" without writing such a
    // file; leaving the field must not start the base class's handling of it.
    void SourceChosen(const std::string&) override {}
    void DestinationChosen(const std::string&) override {}

protected:
    void Command(int id, int code) override
    {
        // Only a notification with code 0 counts as a press; any other code is dropped. The base
        // class is not called either way, so even a recorded command has no effect on the fields.
        if (code == 0)
            commands.push_back(id);
    }
};

using MainDialogKeys = MainDialogFixtureOf<QuietDialog>;

TEST_F(MainDialogKeys, HeadingsFocusTheirNameFieldsAndPressNothing)
{
    // One mnemonic: the key pressed together with Alt, and the id of the item that must hold the
    // focus afterwards.
    struct Case {
        Qt::Key key;
        int focused;
    };
    for (Case c : {Case {Qt::Key_S, item::SourceName}, Case {Qt::Key_D, item::DestinationName},
                   Case {Qt::Key_P, item::Passphrase}, Case {Qt::Key_M, item::Message}}) {
        SCOPED_TRACE(c.focused);
        Type(item::SourceName, "in.txt");
        Type(item::Passphrase, "secret");
        // Ok is none of the four expected items, so a mnemonic that does nothing leaves the focus
        // here and fails the check below.
        Focus(item::Ok);
        QTest::keyClick(dialog.Window(), c.key, Qt::AltModifier);
        QTest::qWait(150);  // a button's animated click would have come by now
        EXPECT_EQ(dialog.IdOf(QApplication::focusWidget()), c.focused);
        EXPECT_EQ(dialog.commands, std::vector<int> {});
        // The texts must survive the key as well: Alt+S may neither type a letter into the field
        // it reaches nor clear what stands there.
        EXPECT_EQ(Text(item::SourceName), "in.txt");
        EXPECT_EQ(Text(item::Passphrase), "secret");
    }
}

TEST_F(MainDialogKeys, ASharedLetterMovesTheFocusAndPressesNothing)
{
    // Alt+O: "c&ompress", "Br&owse..." and "&Ok", in turn.
    Focus(item::Passphrase);
    // Compress is a check box and one of the items reached, so its state is kept to show at the
    // end that reaching it did not leave it toggled.
    const int compressed = dialog.CompressCheck.State();
    std::vector<int> reached;
    // Three items share the letter; the fourth press shows that the round starts again at
    // Compress.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(dialog.Window(), Qt::Key_O, Qt::AltModifier);
        // Lets pending events run, so that the focus is read after the key has taken effect.
        QTest::qWait(20);
        reached.push_back(dialog.IdOf(QApplication::focusWidget()));
    }
    EXPECT_EQ(reached, (std::vector<int> {item::Compress, item::DestinationBrowse, item::Ok, item::Compress}));
    EXPECT_EQ(dialog.commands, std::vector<int> {});
    EXPECT_EQ(dialog.CompressCheck.State(), compressed);
}

QAccessibleInterface* Accessible(QWidget* widget) { return QAccessible::queryAccessibleInterface(widget); }

// A widget without an accessible interface gives an empty name, so the comparison in the calling
// test fails with a message instead of the program crashing on a null pointer.
std::string NameOf(QWidget* widget)
{
    QAccessibleInterface* accessible = Accessible(widget);
    return accessible ? accessible->text(QAccessible::Name).toStdString() : "";
}

// The texts of the labels that label `widget`.
std::vector<std::string> LabelsOf(QWidget* widget)
{
    std::vector<std::string> labels;
    // Each relation is a pair of the other object's interface and the kind of relation; only the
    // object is of use here. The widget must have an accessible interface.
    for (const auto& [other, relation] : Accessible(widget)->relations(QAccessible::Label))
        labels.push_back(other->text(QAccessible::Name).toStdString());
    // Sorted so that a comparison does not depend on the order in which the relations are
    // reported.
    std::sort(labels.begin(), labels.end());
    return labels;
}

using MainDialogAccessibility = MainDialogFixtureOf<ZarnDialog>;

TEST_F(MainDialogAccessibility, EveryControlHasASpokenName)
{
    // These are the names of the items themselves, not of the labels beside them: the source field
    // is "Source file name" here, while its label reads "Source".
    const std::pair<int, const char*> names[] = {
        {item::SourceName, "Source file name"},
        {item::DestinationName, "Destination file name"},
        {item::Passphrase, "Passphrase"},
        {item::Message, "Message"},
        {item::SourceDump, "Source hex dump"},
        {item::DestinationDump, "Destination hex dump"},
        {item::SourceBrowse, "Browse for source file"},
        {item::DestinationBrowse, "Browse for destination file"},
        {item::Perform, "Perform"},
        {item::Encrypt, "Strong encryption"},
        {item::Reset, "Reset"},
        {item::Ok, "Ok"},
    };
    for (auto [id, name] : names)
        EXPECT_EQ(NameOf(dialog.Item(id)), name) << id;
    // Every control that takes the focus is named, and no two alike.
    std::set<std::string> seen;
    for (QWidget* widget : dialog.Items()) {
        // Items that cannot take the focus may lack a name or share one, so they are left out of
        // both checks.
        if (widget->focusPolicy() == Qt::NoFocus)
            continue;
        const std::string name = NameOf(widget);
        EXPECT_FALSE(name.empty()) << dialog.IdOf(widget);
        // The insertion reports false when the name is already in the set, which is how a second
        // control with the same name is found.
        EXPECT_TRUE(seen.insert(name).second) << name;
    }
}

TEST_F(MainDialogAccessibility, LabelsNameTheFieldBesideThem)
{
    EXPECT_EQ(LabelsOf(dialog.Item(item::SourceName)), std::vector<std::string> {"Source"});
    EXPECT_EQ(LabelsOf(dialog.Item(item::DestinationName)), std::vector<std::string> {"Destination"});
    EXPECT_EQ(LabelsOf(dialog.Item(item::Passphrase)), std::vector<std::string> {"Scramble with Passphrase:"});
    EXPECT_EQ(LabelsOf(dialog.Item(item::Message)), std::vector<std::string> {"Add Message:"});
    EXPECT_EQ(LabelsOf(dialog.Item(item::SourceSize)), std::vector<std::string> {"File Size:"});
    EXPECT_EQ(LabelsOf(dialog.Item(item::Perform)), std::vector<std::string> {"Perform"});
    // These items must have no label at all, so a label laid out near them must not be tied to
    // them by mistake.
    for (int id : {item::Reset, item::Ok, item::About, item::SourceDump, item::DestinationDump})
        EXPECT_EQ(LabelsOf(dialog.Item(id)), std::vector<std::string> {}) << id;
}

// Records what the dialog tells assistive tools: "Focus 104", "Notification
// Operation successful.", "Value Compressing 50"; stops listening at the end.
class HeardEvents {
public:
    explicit HeardEvents(ZarnDialog& dialog) : dialog_(dialog)
    {
        // Installing a listener returns the one before it, which the destructor puts back. Nested
        // listeners must therefore end in reverse order, as locals do.
        previous_ = ui::ListenToAccessibility([this](QAccessibleEvent& event) { Heard(event); });
    }
    ~HeardEvents() { ui::ListenToAccessibility(std::move(previous_)); }
    // The installed listener holds this object's address, and a copy would put the previous
    // listener back a second time.
    HeardEvents(const HeardEvents&) = delete;
    HeardEvents& operator=(const HeardEvents&) = delete;

    std::vector<std::string> heard;

private:
    void Heard(QAccessibleEvent& event)
    {
        // Gives null for an object that is not a widget and for no object at all; such events are
        // not recorded.
        auto* widget = qobject_cast<QWidget*>(event.object());
        if (!widget)
            return;
        const std::string id = std::to_string(dialog_.IdOf(widget));
        switch (event.type()) {
        case QAccessible::Focus: heard.push_back("Focus " + id); break;
        case QAccessible::ObjectShow:
            // Other windows and controls also send this event when they appear; only those whose
            // role is a notification are recorded.
            if (QAccessibleInterface* shown = event.accessibleInterface();
                shown && shown->role() == QAccessible::Notification)
                heard.push_back("Notification " + shown->text(QAccessible::Name).toStdString());
            break;
        case QAccessible::ValueChanged:
            // Values are recorded under the accessible name rather than the id, so the steps of
            // one operation can be told apart. The cast holds because Qt sends this event type as
            // a value change event.
            heard.push_back("Value " + widget->accessibleName().toStdString() + " " +
                            static_cast<QAccessibleValueChangeEvent&>(event).value().toString().toStdString());
            break;
        default: break;
        }
    }

    // Held by reference and used for each widget event, so the dialog must outlive this object.
    ZarnDialog& dialog_;
    ui::AccessibilityListener previous_;
};

bool Contains(const std::vector<std::string>& heard, const std::string& what)
{
    return std::find(heard.begin(), heard.end(), what) != heard.end();
}

TEST_F(MainDialogAccessibility, AReaderHearsTheFieldReachedTheProgressAndTheOutcome)
{
    const std::string source = dir.Write("in.txt", RandomBytes(200'000));
    HeardEvents events(dialog);
    Type(item::SourceName, source);
    Tab();
    // After the analysis of the source, the field the focus reached is announced last.
    ASSERT_FALSE(events.heard.empty());
    EXPECT_EQ(events.heard.back(), "Focus " + std::to_string(item::Passphrase));
    // Drops what typing and the analysis caused, so that everything checked below comes from
    // Perform.
    events.heard.clear();
    Click(item::Perform);
    EXPECT_TRUE(Contains(events.heard, "Value Compressing 100")) << testing::PrintToString(events.heard);
    EXPECT_TRUE(Contains(events.heard, "Value Writing destination file 100"));
    // The outcome must be the last thing heard; a focus or value event after it would fail this
    // check.
    EXPECT_EQ(events.heard.back(), "Notification Operation successful.");
}

// The outcome shows as a notification of the dialog's window, which takes no
// focus, no click and no room.
TEST_F(MainDialogAccessibility, TheOutcomeShowsAsANotification)
{
    HeardEvents events(dialog);
    // The same item gets two texts in a row, and each must be announced, not just the first one.
    dialog.SetItemTextFromResource(item::Outcome, 2009);
    dialog.SetItemTextFromResource(item::Outcome, 2010);
    EXPECT_EQ(events.heard, (std::vector<std::string> {"Notification Operation failed.",
                                                        "Notification Operation successful."}));
    QWidget* announcer = dialog.Window()->findChild<QWidget*>("zarnAnnouncer");
    ASSERT_NE(announcer, nullptr);
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(announcer);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->role(), QAccessible::Notification);
    EXPECT_FALSE(shown->state().invisible);
    EXPECT_EQ(shown->parent()->object(), dialog.Window());
    EXPECT_EQ(announcer->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(announcer->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The area is at most one pixel, so the widget covers nothing, yet the state check above
    // demands that it does not count as invisible.
    EXPECT_LE(announcer->width() * announcer->height(), 1);
}

// Writes slowly, as a disk that takes its time.
class SlowFiles : public FaultyFiles {
public:
    std::int64_t Write(platform::Handle handle, const void* buffer, std::size_t count) override
    {
        // The wait comes before every write, so an operation that makes 40 writes takes at least
        // one second.
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        return FaultyFiles::Write(handle, buffer, count);
    }
};

TEST_F(MainDialogAccessibility, ALongEraseShowsItsProgress)
{
    const std::string source = dir.Write("victim.bin", RandomBytes(600'000));
    Type(item::SourceName, source);
    Tab();
    // Listening starts after the Tab, so the events from leaving the name field are not in the
    // list.
    HeardEvents events(dialog);
    boxes.answers = {IDYES};
    {
        // The slow file layer lives just for the click; the checks after the block run without it.
        SlowFiles slow;
        Click(item::KillSource);
    }
    EXPECT_FALSE(Exists(source));
    EXPECT_TRUE(Contains(events.heard, "Value Erasing securely 100")) << testing::PrintToString(events.heard);
    EXPECT_EQ(events.heard.back(), "Notification file has been erased");
}

TEST_F(MainDialogAccessibility, TheProgressBarIsABarWithAValue)
{
    dialog.OpenProgress(2002);
    dialog.SetTotal(200);
    dialog.SetPosition(50);
    QAccessibleInterface* bar = Accessible(dialog.ActiveProgress->Bar().Widget());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::ProgressBar);
    EXPECT_EQ(bar->text(QAccessible::Name).toStdString(), "Compressing");
    ASSERT_NE(bar->valueInterface(), nullptr);
    // The bar speaks in percent, not in the units of the total: 50 of 200 is 25 out of 100.
    EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), 25);
    EXPECT_EQ(bar->valueInterface()->maximumValue().toInt(), 100);
    dialog.CloseProgress();
}

TEST(QuickInfoAccessibility, TheButtonIsSpokenAsItReads)
{
    QuickInfoDialog info(nullptr);
    ASSERT_TRUE(info.Create());
    EXPECT_EQ(NameOf(info.Item(1)), "Close");
}

TEST_F(MainDialogAccessibility, StrongEncryptionFollowsThePassphraseInTheTabChain)
{
    Focus(item::Passphrase);
    Tab();
    EXPECT_EQ(dialog.IdOf(QApplication::focusWidget()), item::Encrypt);
}

} // namespace
} // namespace zarn::test
