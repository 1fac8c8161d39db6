/*
 * Checks how Windows-style message box flags turn into Qt boxes and result codes, and how the file
 * boxes filter, size themselves and hand over to a replacement routine. Layout is checked on the
 * description that LayoutOf returns, behaviour on real modal boxes. A modal box blocks its caller,
 * so a test that shows one first queues a callback with WhenRunning, and the callback presses keys
 * or closes the box while it is up. The box routines are shared by the whole program, so a test
 * that replaces one puts the earlier one back.
 */
#include "ui/MessageBoxes.h"

#include <gtest/gtest.h>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QTreeView>
#include <QRegularExpression>
#include <QTest>

#include "UiTestSupport.h"
#include "transfer/MessageBox.h"
#include "ui/FileBoxes.h"

namespace zarn::test {
namespace {

using namespace zarn::ui;
using B = QMessageBox::StandardButton;

// Esc and the close box leave a Yes/No question open.
constexpr int NoAnswer = 0;

// Each row serves two tests: the buttons, default and icon are compared with LayoutOf, the two
// result codes with what the real box returns. The order of the buttons counts, since the vectors
// are compared whole.
struct BoxCase {
    unsigned flags;
    std::vector<B> buttons;
    B defaultButton;
    QMessageBox::Icon icon;
    int onEnter;
    int onEscape;
};

// MB_DEFBUTTON2 moves the default to the second button, so Enter on the Ok/Cancel row gives
// IDCANCEL. A lone Ok button also answers Esc, with IDOK.
const BoxCase BoxCases[] = {
    {MB_OK | MB_ICONHAND, {B::Ok}, B::Ok, QMessageBox::Critical, IDOK, IDOK},
    {MB_OK | MB_ICONEXCLAMATION, {B::Ok}, B::Ok, QMessageBox::Warning, IDOK, IDOK},
    {MB_YESNO | MB_ICONQUESTION, {B::Yes, B::No}, B::Yes, QMessageBox::Question, IDYES, NoAnswer},
    {MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2, {B::Ok, B::Cancel}, B::Cancel, QMessageBox::Question, IDCANCEL,
     IDCANCEL},
    {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, {B::Yes, B::No}, B::No, QMessageBox::Question, IDNO, NoAnswer},
};

TEST(MessageBoxes, FlagsGiveButtonsDefaultAndIcon)
{
    for (const BoxCase& c : BoxCases) {
        SCOPED_TRACE(Hex(c.flags));
        MessageBoxLayout layout = LayoutOf(c.flags);
        EXPECT_EQ(layout.buttons, c.buttons);
        EXPECT_EQ(layout.defaultButton, c.defaultButton);
        EXPECT_EQ(layout.icon, c.icon);
    }
}

// Shows the real box and presses `keys` in turn while it is up (an empty key
// asks the box to close); returns its result code and counts the keys pressed.
int PressOnBox(unsigned flags, std::vector<Qt::Key> keys, int* pressed = nullptr, QString* title = nullptr,
               QString* text = nullptr)
{
    if (pressed)
        *pressed = 0;
    // Sends one key per turn and queues itself again, so the box deals with each key before the
    // next. When the box is gone, the active modal widget is no longer a QMessageBox and the chain
    // ends. The last key must close the box, or the call that shows it would not return.
    std::function<void()> next = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || keys.empty())
            return;
        if (title)
            *title = box->windowTitle();
        if (text)
            *text = box->text();
        const Qt::Key key = keys.front();
        keys.erase(keys.begin());
        if (pressed)
            ++*pressed;
        if (key == Qt::Key_unknown)
            box->close();
        else
            QTest::keyClick(box, key);
        WhenRunning(next);
    };
    // Queued before the box is shown, because the next call returns only once the box has closed.
    WhenRunning(next);
    return StyledMessageBox(nullptr, "<b>a & b</b>", "Caption", flags);
}

TEST(MessageBoxes, EnterAndEscapeGiveWindowsResultCodes)
{
    for (const BoxCase& c : BoxCases) {
        SCOPED_TRACE(Hex(c.flags));
        EXPECT_EQ(PressOnBox(c.flags, {Qt::Key_Return}), c.onEnter);
        if (c.onEscape != NoAnswer) {
            EXPECT_EQ(PressOnBox(c.flags, {Qt::Key_Escape}), c.onEscape);
            continue;
        }
        // Neither Esc nor the close box answers a question; Enter then does.
        int pressed = 0;
        EXPECT_EQ(PressOnBox(c.flags, {Qt::Key_Escape, Qt::Key_unknown, Qt::Key_Return}, &pressed), c.onEnter);
        // Three presses prove that the box outlived Esc and the close request; had Esc closed it,
        // the count would be 1.
        EXPECT_EQ(pressed, 3);
    }
    QString title, text;
    PressOnBox(MB_OK, {Qt::Key_Return}, nullptr, &title, &text);
    EXPECT_EQ(title, "Caption");
    EXPECT_EQ(text, "<b>a & b</b>");
}

TEST(MessageBoxes, CaptionsShowWithoutTheProgramName)
{
    // The window system appends a display name, when one is set, to every
    // window title ("Oops! \u2014 Zarn"); the application sets none.
    const QString name = QGuiApplication::applicationName();
    EXPECT_EQ(name.toStdString(), "Zarn");
    QGuiApplication::setApplicationName("other");
    // Qt falls back on the application name while no display name is set, so a display name that
    // follows "other" shows that none was set.
    EXPECT_EQ(QGuiApplication::applicationDisplayName().toStdString(), "other");
    QGuiApplication::setApplicationName(name);
}

TEST(MessageBoxes, RoutineIsReplaceable)
{
    {
        ScriptedBoxes boxes;
        boxes.answers = {IDNO};
        EXPECT_EQ(ShowMessageBox(nullptr, "text", "caption", 0x124), IDNO);
        // The script held one answer, used up by the first call, so this Ok/Cancel box with the
        // second button as default gets IDCANCEL.
        EXPECT_EQ(ShowMessageBox(nullptr, "other", "caption", 0x121), IDCANCEL);
        EXPECT_EQ(boxes.shown, (std::vector<std::string> {"0x124 caption|text", "0x121 caption|other"}));
    }
    // Restored: the real box comes up again.
    WhenRunning([] {
        if (QWidget* box = QApplication::activeModalWidget())
            QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(ShowMessageBox(nullptr, "text", "caption", MB_YESNO), IDYES);
}

TEST(FileBoxes, ZrnFilterMatchesAnyLetterCase)
{
    const QStringList filters = FileBoxFilters();
    ASSERT_EQ(filters.size(), 2);
    EXPECT_TRUE(filters[0].startsWith("All files"));
    EXPECT_TRUE(filters[1].startsWith("Zarn-encoded files (*.ZRN)"));
    // Takes the last parenthesised part of the filter and drops its closing bracket. The
    // expression built from it is case-sensitive, so the pattern itself has to accept both cases
    // of each letter.
    const QString pattern = filters[1].section('(', -1).chopped(1);
    const QRegularExpression zrn(QRegularExpression::wildcardToRegularExpression(pattern));
    for (const char* name : {"a.zrn", "A.ZRN", "b.Zrn", "c.tar.zRn"})
        EXPECT_TRUE(zrn.match(name).hasMatch()) << name;
    // The wildcard must cover the whole name: "a.zrnx" has a letter too many and "zrn" has no dot.
    for (const char* name : {"a.zrnx", "zrn", "a.txt"})
        EXPECT_FALSE(zrn.match(name).hasMatch()) << name;
}

TEST(FileBoxes, RoutineIsReplaceable)
{
    std::string asked;
    // The lambda refers to the local `asked`, so the previous routine has to be back before this
    // test returns.
    auto previous = SetFileBoxRoutine([&](QWidget*, FileBoxKind kind, const std::string& title) {
        asked = (kind == FileBoxKind::Open ? "open " : "save ") + title;
        return std::optional<std::string>("/tmp/chosen");
    });
    EXPECT_EQ(ChooseFile(nullptr, FileBoxKind::Save, "Destination file"), "/tmp/chosen");
    EXPECT_EQ(asked, "save Destination file");
    SetFileBoxRoutine(previous);
}

} // namespace
} // namespace zarn::test

namespace zarn::test {
namespace {

TEST(FileBoxes, OpenWideEnoughForTheirColumns)
{
    int shownWidth = 0, columnsWidth = 0, boxWidth = 0, defaultWidth = 0;
    const QFont font = QApplication::font();
    // Large text as well: headings longer than a column's default width.
    for (qreal scale : {1.0, 1.6})
    for (ui::FileBoxKind kind : {ui::FileBoxKind::Open, ui::FileBoxKind::Save}) {
        SCOPED_TRACE(scale);
        QFont scaled = font;
        scaled.setPointSizeF(font.pointSizeF() * scale);
        // Set for the whole application before the box is built, so that its headings and columns
        // are measured in the larger font.
        QApplication::setFont(scaled);
        WhenRunning([&] {
            auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // Only the detail view has columns; the events processed next let it lay them out
            // before they are measured.
            box->setViewMode(QFileDialog::Detail);
            QApplication::processEvents();
            auto* tree = box->findChild<QTreeView*>();
            ASSERT_NE(tree, nullptr);
            shownWidth = tree->viewport()->width();
            columnsWidth = tree->header()->length();
            // Each heading shows whole.
            QHeaderView* header = tree->header();
            for (int column = 0; column < header->count(); ++column) {
                const QString heading = tree->model()->headerData(column, Qt::Horizontal).toString();
                SCOPED_TRACE(heading.toStdString());
                EXPECT_GE(header->sectionSize(column), QFontMetrics(header->font()).horizontalAdvance(heading));
            }
            boxWidth = box->width();
            defaultWidth = QFileDialog().sizeHint().width();
            box->reject();
        });
        // The callback rejects the box, and a cancelled box gives no file name.
        EXPECT_EQ(ui::ChooseFile(nullptr, kind, "Source file"), std::nullopt);
        QApplication::setFont(font);
        // The columns fit into the visible part of the list, so none has to be scrolled to.
        EXPECT_GE(shownWidth, columnsWidth);
        EXPECT_GT(boxWidth, defaultWidth);
    }
}

} // namespace
} // namespace zarn::test
