// Mnemonics and what assistive tools read of the main dialog.

#include <algorithm>
#include <set>

#include <gtest/gtest.h>
#include <QAccessible>
#include <QLabel>
#include <QTest>

#include "MainDialogFixture.h"
#include "UiTestSupport.h"
#include "app/DialogItems.h"

namespace zarn::test {
namespace {

// The main dialog with the names typed in; every command is recorded, none runs.
class QuietDialog : public ZarnDialog {
public:
    std::vector<int> commands;
    void SourceChosen(const std::string&) override {}
    void DestinationChosen(const std::string&) override {}

protected:
    void Command(int id, int code) override
    {
        if (code == 0)
            commands.push_back(id);
    }
};

using MainDialogKeys = MainDialogFixtureOf<QuietDialog>;

TEST_F(MainDialogKeys, HeadingsFocusTheirNameFieldsAndPressNothing)
{
    struct Case {
        Qt::Key key;
        int focused;
    };
    for (Case c : {Case {Qt::Key_S, item::SourceName}, Case {Qt::Key_D, item::DestinationName},
                   Case {Qt::Key_P, item::Passphrase}, Case {Qt::Key_M, item::Message}}) {
        SCOPED_TRACE(c.focused);
        Type(item::SourceName, "in.txt");
        Type(item::Passphrase, "secret");
        Focus(item::Ok);
        QTest::keyClick(dialog.Window(), c.key, Qt::AltModifier);
        QTest::qWait(150);  // a button's animated click would have come by now
        EXPECT_EQ(dialog.IdOf(QApplication::focusWidget()), c.focused);
        EXPECT_EQ(dialog.commands, std::vector<int> {});
        EXPECT_EQ(Text(item::SourceName), "in.txt");
        EXPECT_EQ(Text(item::Passphrase), "secret");
    }
}

QAccessibleInterface* Accessible(QWidget* widget) { return QAccessible::queryAccessibleInterface(widget); }

std::string NameOf(QWidget* widget)
{
    QAccessibleInterface* accessible = Accessible(widget);
    return accessible ? accessible->text(QAccessible::Name).toStdString() : "";
}

// The texts of the labels that label `widget`.
std::vector<std::string> LabelsOf(QWidget* widget)
{
    std::vector<std::string> labels;
    for (const auto& [other, relation] : Accessible(widget)->relations(QAccessible::Label))
        labels.push_back(other->text(QAccessible::Name).toStdString());
    std::sort(labels.begin(), labels.end());
    return labels;
}

using MainDialogAccessibility = MainDialogFixtureOf<ZarnDialog>;

TEST_F(MainDialogAccessibility, EveryControlHasASpokenName)
{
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
        if (widget->focusPolicy() == Qt::NoFocus)
            continue;
        const std::string name = NameOf(widget);
        EXPECT_FALSE(name.empty()) << dialog.IdOf(widget);
        EXPECT_TRUE(seen.insert(name).second) << name;
    }
}

TEST_F(MainDialogAccessibility, LabelsNameTheFieldBesideThem)
{
    EXPECT_EQ(LabelsOf(dialog.Item(item::SourceName)), (std::vector<std::string> {"File :", "Source"}));
    EXPECT_EQ(LabelsOf(dialog.Item(item::DestinationName)), (std::vector<std::string> {"Destination", "File :"}));
    EXPECT_EQ(LabelsOf(dialog.Item(item::Passphrase)), std::vector<std::string> {"Scramble with Passphrase:"});
    EXPECT_EQ(LabelsOf(dialog.Item(item::Message)), std::vector<std::string> {"Add Message:"});
    EXPECT_EQ(LabelsOf(dialog.Item(item::SourceSize)), std::vector<std::string> {"File Size:"});
    EXPECT_EQ(LabelsOf(dialog.Item(item::Perform)), std::vector<std::string> {"Perform"});
    for (int id : {item::Reset, item::Ok, item::About, item::SourceDump, item::DestinationDump})
        EXPECT_EQ(LabelsOf(dialog.Item(id)), std::vector<std::string> {}) << id;
}

} // namespace
} // namespace zarn::test
