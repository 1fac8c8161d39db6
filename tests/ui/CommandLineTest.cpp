/*
 * Checks how the dialog program starts and how it takes files from outside. The argument parser is
 * fed word lists directly, the built program is run as a child process for its printed answers,
 * and a live dialog gets a start file or simulated drops. The dialog tests act on a real window
 * and read the result back from its items by id. Several rely on the current directory being the
 * test directory, since they pass relative names and expect absolute ones back.
 */
#include "ui/CommandLine.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <sys/wait.h>

#include <gtest/gtest.h>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "MainDialogFixture.h"
#include "app/DialogItems.h"

namespace zarn::test {
namespace {

using ui::ParseStartArguments;
using Action = ui::StartRequest::Action;

TEST(StartArguments, AreReadAsOneFileOrAnOption)
{
    struct Case {
        std::vector<std::string> args;
        Action action;
        std::string file;
        // Defaults to empty, so rows that expect no toolkit options can leave it out.
        std::vector<std::string> toolkit = {};
    };
    // A bare "-style" fails because its value is absent, while "-style=Fusion" carries its own.
    // After "--" nothing is read as an option: "-style" and "x" then count as two files and are
    // refused, and "--help" becomes a file name. A lone "-" is a file name too, but an empty
    // argument is an error, unlike no argument at all.
    const Case cases[] = {
        {{"-style", "Windows", "in.txt"}, Action::Run, "in.txt", {"-style", "Windows"}},
        {{"-style=Fusion", "-reverse"}, Action::Run, "", {"-style=Fusion", "-reverse"}},
        {{"--", "-style", "x"}, Action::UsageError, ""},
        {{"-style"}, Action::UsageError, ""},
        {{}, Action::Run, ""},
        {{"in.txt"}, Action::Run, "in.txt"},
        {{"-"}, Action::Run, "-"},
        {{"--", "--help"}, Action::Run, "--help"},
        {{"--help"}, Action::Help, ""},
        {{"-h"}, Action::Help, ""},
        {{"--version"}, Action::Version, ""},
        {{"--bogus"}, Action::UsageError, ""},
        {{"-x", "in.txt"}, Action::UsageError, ""},
        {{"a", "b"}, Action::UsageError, ""},
        {{""}, Action::UsageError, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const ui::StartRequest request = ParseStartArguments(c.args);
        EXPECT_EQ(request.action, c.action);
        EXPECT_EQ(request.file, c.file);
        // Holds both ways: a usage error must carry a text, and the other actions must not.
        EXPECT_EQ(request.error.empty(), c.action != Action::UsageError);
        if (c.action == Action::Run) {
            EXPECT_EQ(request.toolkitOptions, c.toolkit);
        }
    }
}

struct ProgramRun {
    // Stays -1 when the pipe cannot be opened or the program does not exit normally, so it cannot
    // be mistaken for a real exit code, which is 0 to 255.
    int exitCode = -1;
    std::string out;
};

// Runs the built dialog program with `args` (no display is needed for these); returns its standard output.
ProgramRun RunZarn(const std::string& args)
{
    ProgramRun run;
    // The shell splits `args` into words. Standard error is dropped, so `out` holds standard
    // output alone.
    FILE* pipe = ::popen((std::string(ZARN_BINARY_DIR "/ui/zarn ") + args + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return run;
    std::array<char, 4096> buffer {};
    // Appends by count, so a short last block and any zero bytes are kept; a count of 0 ends the
    // loop.
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        run.out.append(buffer.data(), n);
    // pclose waits for the child and returns a wait status, not the exit code. On Linux exit code
    // 2 arrives as 512, hence the macros.
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(StartArguments, HelpAndVersionAnswerOnStandardOutput)
{
    const ProgramRun help = RunZarn("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out, ui::StartUsageText());
    // With position 0, rfind can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(help.out.rfind("Usage: zarn [FILE]", 0), 0u);
    const ProgramRun version = RunZarn("--version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, ui::StartVersionText());
    EXPECT_EQ(version.out.rfind("zarn 2.", 0), 0u);
    const ProgramRun wrong = RunZarn("--bogus");
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_EQ(wrong.out, "");
}

using StartDialog = MainDialogFixtureOf<ZarnDialog>;

// A fixture whose dialog is given a source before it is shown.
class StartWithFile : public ::testing::Test {
protected:
    TestDir dir;
    // Members are built in this order and destroyed in reverse: the directory exists before it is
    // entered, and the dialog is gone before the directory is.
    InDirectory cwd {dir.Root()};
    ScriptedBoxes boxes;
    ZarnDialog dialog;
};

TEST_F(StartWithFile, TheFileIsTheSourceAsIfTyped)
{
    dir.Write("notes.txt", "hello");
    // The source is handed over before Create, so the window must come up with the file already
    // analysed: size, dump and proposed destination.
    dialog.StartWithSource("notes.txt");
    dialog.Create();
    QApplication::processEvents();
    EXPECT_EQ(dialog.ItemText(item::SourceName), dir.Path("notes.txt"));
    EXPECT_EQ(dialog.ItemText(item::SourceSize), "5");
    EXPECT_EQ(dialog.ItemText(item::DestinationName), dir.Path("notes.zrn"));
    EXPECT_EQ(dialog.SourceDump.Count(), 1);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(StartWithFile, TheFocusRestsWhereEnterPerforms)
{
    dir.Write("notes.txt", "hello");
    dialog.StartWithSource("notes.txt");
    dialog.Create();
    dialog.Window()->activateWindow();
    // Without an active window focusWidget can be null, and the key click below would have no
    // target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.Window()));
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), dialog.Item(item::Passphrase));
    // The key goes to whichever widget has the focus, as from a keyboard, so the output file
    // appears only if Enter performs from there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(ReadBytes(dir.Path("notes.zrn")).substr(0, 4), "ZARN");
}

TEST_F(StartWithFile, TheFilesFolderBecomesTheCurrentDirectory)
{
    std::filesystem::create_directory(dir.Path("inbox"));
    dir.Write("inbox/x.txt", "hello");
    EXPECT_EQ(ui::EnterFolderOf("inbox/x.txt"), dir.Path("inbox/x.txt"));
    EXPECT_EQ(std::filesystem::current_path().string(), dir.Path("inbox"));
    // Resolved from inbox, where the first call left the process. The folder does not exist, so
    // the name still comes back absolute but the current directory stays.
    EXPECT_EQ(ui::EnterFolderOf("missing/y.txt"), dir.Path("inbox/missing/y.txt"));
    EXPECT_EQ(std::filesystem::current_path().string(), dir.Path("inbox"));
}

// Sends a drop of `data` at `where` to `target` (a window or one of its fields).
bool Drop(QWidget* target, QPoint where, QMimeData& data)
{
    // sendEvent delivers at once, so acceptance can be read right after it. A drop is sent only
    // when the drag was accepted, as Qt itself would do.
    QDragEnterEvent enter(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

TEST_F(StartDialog, ADroppedFileIsTheNameOfTheHalfItLandsOn)
{
    const std::string file = dir.Write("dropped.bin", "abc");
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
    const QRect window = dialog.Window()->rect();
    // The horizontal position decides the side: in a window 400 wide, x = 100 falls on the source
    // half and x = 300, used below, on the destination half.
    ASSERT_TRUE(Drop(dialog.Window(), QPoint(window.width() / 4, window.height() / 2), files));
    EXPECT_EQ(Text(item::SourceName), file);
    EXPECT_EQ(Text(item::SourceSize), "3");
    EXPECT_EQ(Text(item::DestinationName), dir.Path("dropped.zrn"));

    const std::string other = dir.Write("other.txt", "12345");
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(other))});
    ASSERT_TRUE(Drop(dialog.Window(), QPoint(window.width() * 3 / 4, window.height() / 2), files));
    EXPECT_EQ(Text(item::SourceName), file);
    EXPECT_EQ(Text(item::DestinationName), other);
    EXPECT_EQ(Text(item::DestinationSize), "5");
}

TEST_F(StartDialog, ADroppedFolderIsNoSourceToKill)
{
    std::filesystem::create_directory(dir.Path("folder"));
    const std::string file = dir.Write("file.txt", "abc");
    // One dialog takes both drops, the folder first, so the kill button has to come on again when
    // the file replaces it.
    for (const auto& [name, killable] : {std::pair {dir.Path("folder"), false}, std::pair {file, true}}) {
        SCOPED_TRACE(name);
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(QString::fromStdString(name))});
        ASSERT_TRUE(Drop(dialog.Window(), QPoint(10, dialog.Window()->height() / 2), files));
        EXPECT_EQ(Text(item::SourceName), name);
        EXPECT_EQ(Enabled(item::KillSource), killable);
    }
}

TEST_F(StartDialog, DroppedTextOrRemoteFilesChangeNothing)
{
    Type(item::Passphrase, "secret");
    QMimeData text;
    // Looks like a path, but it is text and not a file URL, so it must not be taken as a name.
    text.setText("/etc/passwd");
    QMimeData remote;
    remote.setUrls({QUrl("https://example.org/a.zrn")});
    for (QMimeData* data : {&text, &remote}) {
        // Qt's own text fields accept dropped text, so fields are tried one by one besides the
        // window.
        for (int id : {item::SourceName, item::Passphrase, item::DestinationDump}) {
            SCOPED_TRACE(id);
            EXPECT_FALSE(Drop(dialog.Item(id), QPoint(2, 2), *data));
        }
        EXPECT_FALSE(Drop(dialog.Window(), QPoint(10, 10), *data));
    }
    EXPECT_EQ(Text(item::SourceName), "");
    EXPECT_EQ(Text(item::DestinationName), "");
    EXPECT_EQ(Text(item::Passphrase), "secret");
}

} // namespace
} // namespace zarn::test
