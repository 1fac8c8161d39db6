/*
 * Checks the information dialogs against their templates, their fonts and the way they stack on
 * the main dialog. The layout tests create a dialog and compare its widgets with the template's
 * controls by position. The stacking test opens real modal dialogs, so its steps are queued first
 * and run inside the event loop that the following click starts. A timer ends a modal dialog that
 * stays open, so a broken step can't block the run.
 */
#include "ui/QuickInfoDialog.h"

#include <set>

#include <gtest/gtest.h>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "UiTestSupport.h"
#include "app/DialogItems.h"
#include "ui/Dialog.h"
#include "ui/ZarnDialog.h"

namespace zarn::test {
namespace {

using Calls = std::vector<std::string>;

// Gives "" for any other widget and for null, since qobject_cast of null is null; a lookup that
// found nothing can be passed straight in.
std::string TextOf(QWidget* widget)
{
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text().toStdString();
    if (auto* button = qobject_cast<QPushButton*>(widget))
        return button->text().toStdString();
    return "";
}

// Compares the raw text, mnemonic mark included, so the caller asks for "&Who?" and not "Who?".
// Null when no button matches.
QPushButton* ButtonNamed(QWidget* window, const QString& text)
{
    for (auto* button : window->findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

std::string ModalTitle()
{
    QWidget* modal = QApplication::activeModalWidget();
    return modal ? modal->windowTitle().toStdString() : "none";
}

// Ends any modal dialog still open after a few seconds, so a fault fails the test instead of hanging it.
class Watchdog {
public:
    Watchdog()
    {
        // The timer repeats and each tick ends only the active modal dialog: with About open over
        // Quick Info, one tick ends About and a later one Quick Info.
        timer_.setInterval(3000);
        QObject::connect(&timer_, &QTimer::timeout, [] {
            if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                modal->done(-1);
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

TEST(QuickInfoDialog, ShowsTheControlsOfItsTemplate)
{
    QuickInfoDialog info(nullptr);
    ASSERT_TRUE(info.Create());
    const auto& controls = info.Template().controls;
    ASSERT_EQ(info.Items().size(), 26u);
    ASSERT_EQ(controls.size(), 26u);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        SCOPED_TRACE("control " + std::to_string(i + 1));
        // Items() runs parallel to the template's controls, so one index serves both.
        QWidget* widget = info.Items()[i];
        EXPECT_TRUE(widget->isVisible());
        if (ui::KindOf(controls[i]) == ui::ControlKind::Icon) {
            auto* icon = qobject_cast<QLabel*>(widget);
            ASSERT_NE(icon, nullptr);
            EXPECT_FALSE(icon->pixmap().isNull());
        } else if (!controls[i].text.empty()) {
            EXPECT_EQ(TextOf(widget), controls[i].text);
        }
    }
    auto* close = qobject_cast<QPushButton*>(info.Item(1));
    auto* who = qobject_cast<QPushButton*>(info.Item(QuickInfoDialog::WhoButton));
    ASSERT_TRUE(close && who);
    EXPECT_TRUE(close->isDefault());
    EXPECT_FALSE(who->isDefault());
    EXPECT_EQ(who->focusPolicy(), Qt::StrongFocus);
}

TEST(QuickInfoDialog, TextsShareOneSizeAndButtonsFitTheirBoldText)
{
    for (const char* name : {"QUICK", "ZARN", "ABOUT"}) {
        SCOPED_TRACE(name);
        ui::Dialog dialog(nullptr, name);
        ASSERT_TRUE(dialog.Create());
        std::set<qreal> sizes;
        // Icons and empty labels are left out, as their font draws nothing; one entry in the set
        // means that all the other labels agree.
        for (auto* label : dialog.Window()->findChildren<QLabel*>())
            if (!label->text().isEmpty() && label->pixmap().isNull())
                sizes.insert(label->font().pointSizeF());
        EXPECT_EQ(sizes.size(), 1u);
        for (auto* button : dialog.Window()->findChildren<QPushButton*>()) {
            if (!button->font().bold())
                continue;
            SCOPED_TRACE(button->text().toStdString());
            const QFontMetrics metrics(button->font());
            // The mark isn't drawn, so it is taken out before measuring; what remains must leave
            // an average character's width on either side.
            const int text = metrics.horizontalAdvance(QString(button->text()).remove('&'));
            EXPECT_GE(button->width() - text, 2 * metrics.averageCharWidth());
            EXPECT_GE(button->x(), 0);
            EXPECT_LE(button->x() + button->width(), dialog.Window()->width());
        }
    }
}

TEST(QuickInfoDialog, WhoOpensAboutOnTopAndEachEndReturnsToTheDialogBelow)
{
    Watchdog watchdog;
    ZarnDialog main;
    main.Create();
    Calls seen;
    // Records the place, the title of the active modal dialog and whether the main dialog is busy,
    // as in "quick: Quick Info..., main waits".
    auto note = [&](const std::string& where) {
        seen.push_back(where + ": " + ModalTitle() + (main.IsBusy() ? ", main waits" : ""));
    };
    // Queued before the click on About further down, because that click returns only after Quick
    // Info has closed.
    WhenRunning([&] {
        QWidget* quick = QApplication::activeModalWidget();
        note("quick");
        ASSERT_NE(quick, nullptr);
        const std::string before = TextOf(quick->findChildren<QLabel*>().value(0));
        // Two rounds end About in its two ways, first by Escape and then by its only button; both
        // must lead back to Quick Info.
        for (bool byEscape : {true, false}) {
            WhenRunning([&] {
                QWidget* about = QApplication::activeModalWidget();
                note("about");
                ASSERT_NE(about, nullptr);
                // About must belong to Quick Info, not to the main dialog, to stay above it.
                EXPECT_EQ(about->parentWidget(), quick);
                if (byEscape) {
                    QTest::keyClick(about, Qt::Key_Escape);
                } else {
                    auto buttons = about->findChildren<QPushButton*>();
                    ASSERT_EQ(buttons.size(), 1);
                    QTest::mouseClick(buttons[0], Qt::LeftButton);
                }
            });
            QTest::mouseClick(ButtonNamed(quick, "&Who?"), Qt::LeftButton);
            note("after about");
            EXPECT_TRUE(quick->isVisible());
        }
        EXPECT_EQ(TextOf(quick->findChildren<QLabel*>().value(0)), before);
        QTest::keyClick(quick, Qt::Key_Escape);
    });
    QTest::mouseClick(main.Item(item::About), Qt::LeftButton);
    note("after quick");
    EXPECT_EQ(seen, (Calls {"quick: Quick Info..., main waits", "about: About Zarn, main waits",
                            "after about: Quick Info..., main waits", "about: About Zarn, main waits",
                            "after about: Quick Info..., main waits", "after quick: none"}));
    EXPECT_TRUE(main.Window()->isVisible());
}

} // namespace
} // namespace zarn::test
