/*
 * Raises termination signals at a dialog in its different states: idle, inside a command, with a
 * message or file box open, and in the middle of a step. TerminationSignals ties the signals to
 * one dialog, while the stop request itself is read and cleared through the platform functions, so
 * it outlives a dialog and has to be cleared between runs. Timers set before Execute deliver the
 * signals from inside the event loop. The last test starts the real program as a child process,
 * because only a parent can see that a process ended by a signal.
 */
#include "ui/TerminationSignals.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include "MainDialogFixture.h"
#include "UiTestSupport.h"
#include "support/FaultyFiles.h"
#include "support/ScopedEnv.h"
#include "transfer/MessageBox.h"
#include "platform/Interrupt.h"
#include "ui/Dialog.h"
#include "ui/FileBoxes.h"
#include "ui/MessageBoxes.h"

namespace zarn::test {
namespace {

using namespace zarn::ui;

// Every test starts and ends without a stop request.
class Termination : public ::testing::Test {
protected:
    void SetUp() override { platform::ClearStop(); }
    void TearDown() override { platform::ClearStop(); }
};

// A dialog with two commands for a signal to interrupt. `events` records what each command got
// done, in order, so a test can see whether it ran to its end.
class SlowDialog : public Dialog {
public:
    std::vector<std::string> events;

    SlowDialog() : Dialog(nullptr, "ZARN")
    {
        // A command that is still running when the signal comes.
        Respond(120, [this](int) {
            ::raise(SIGTERM);
            // The signal is already raised here. KeepDrawn is called for 300 ms more, and the
            // event is recorded only if the command is not cut off during that time.
            QElapsedTimer running;
            running.start();
            while (running.elapsed() < 300)
                KeepDrawn();
            events.push_back("command done");
        });
        // A command that puts up a real question, then another.
        Respond(141, [this](int) {
            // The three boxes follow one another in a single command, so the second and third are
            // opened only after the signal has answered the first.
            events.push_back("answer " + std::to_string(ShowMessageBox(Window(), "Sure?", "Q", 0x24)));
            events.push_back("then " + std::to_string(ShowMessageBox(Window(), "Sure?", "Q", 0x121)));
            events.push_back(ChooseFile(Window(), FileBoxKind::Open, "Source file") ? "chosen" : "no file");
        });
    }
};

TEST_F(Termination, SigtermEndsTheDialogAsTheCloseBoxDoes)
{
    SlowDialog dialog;
    TerminationSignals termination(dialog);
    // The delay puts the signal inside Execute, when the dialog's event loop is running.
    QTimer::singleShot(50, [] { ::raise(SIGTERM); });
    // 2 is also the result that Esc and the close box give.
    EXPECT_EQ(dialog.Execute(), 2);
    EXPECT_EQ(platform::StopSignal(), SIGTERM);
}

TEST_F(Termination, ARunningCommandStopsFirst)
{
    SlowDialog dialog;
    TerminationSignals termination(dialog);
    QTimer::singleShot(50, [&] { dialog.Send(120, 0); });
    EXPECT_EQ(dialog.Execute(), 2);
    EXPECT_EQ(dialog.events, std::vector<std::string> {"command done"});
}

TEST_F(Termination, AnOpenBoxIsAnsweredNoAndLaterSignalsChangeNothing)
{
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        // SetUp runs once for the whole test, so the request of the previous signal must be
        // cleared here for each round.
        platform::ClearStop();
        SlowDialog dialog;
        TerminationSignals termination(dialog);
        bool boxWasUp = false;
        QTimer::singleShot(0, [&] { dialog.Send(141, 0); });
        // By 100 ms the command sent at 0 ms should have its first question up; `boxWasUp` checks
        // that the signal really met an open box.
        QTimer::singleShot(100, [&] {
            boxWasUp = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
            ::raise(signal);
            ::raise(signal);  // the process would end here if the handler were gone
        });
        QElapsedTimer ending;
        ending.start();
        EXPECT_EQ(dialog.Execute(), 2);
        // About 100 ms of this is the wait for the signal. The bound shows that the two later
        // boxes do not wait for a user.
        EXPECT_LT(ending.elapsed(), 1000);
        EXPECT_TRUE(boxWasUp);
        EXPECT_EQ(dialog.events, (std::vector<std::string> {"answer 7", "then 2", "no file"}));
        EXPECT_EQ(platform::StopSignal(), signal);
    }
}

TEST_F(Termination, AnOpenFileBoxIsCancelled)
{
    SlowDialog dialog;
    TerminationSignals termination(dialog);
    std::string outcome;
    dialog.Window();
    QTimer::singleShot(0, [&] {
        // Built directly instead of through ChooseFile, so the signal has to cancel a box that the
        // dialog's own routines did not open.
        QFileDialog box(dialog.Window(), "Source file");
        // Keeps the box a Qt widget of this process, not one drawn by the desktop.
        box.setOption(QFileDialog::DontUseNativeDialog);
        QTimer::singleShot(100, [] { ::raise(SIGTERM); });
        outcome = box.exec() == QDialog::Rejected ? "cancelled" : "accepted";
    });
    EXPECT_EQ(dialog.Execute(), 2);
    EXPECT_EQ(outcome, "cancelled");
}

// The main dialog, sending itself SIGTERM once its first step has begun.
class InterruptedDialog : public ZarnDialog {
public:
    void SetPosition(std::int64_t amount) override
    {
        // Raised before the base class handles the position, so the stop falls inside the step.
        // Once a stop is requested, later positions raise nothing more.
        if (amount > 0 && !platform::StopRequested())
            ::raise(SIGTERM);
        ZarnDialog::SetPosition(amount);
    }
};

class InterruptedStep : public MainDialogFixtureOf<InterruptedDialog> {
protected:
    void SetUp() override
    {
        platform::ClearStop();
        MainDialogFixtureOf<InterruptedDialog>::SetUp();
    }
    void TearDown() override { platform::ClearStop(); }
};

TEST_F(InterruptedStep, TheStepStopsSilentlyAndLeavesNoFiles)
{
    const std::string original = RandomBytes(400000);
    dir.Write("big.bin", original);
    // Must exist before Perform: without a handler, SIGTERM would end the whole test program.
    TerminationSignals termination(dialog);
    Type(item::SourceName, "big.bin");
    // Leaving the name field is what makes the dialog take the source file.
    Tab();
    Type(item::Passphrase, "secret");
    Click(item::Perform);
    EXPECT_TRUE(platform::StopRequested());
    EXPECT_EQ(Text(item::Outcome), "Operation stopped.");
    // A signal asks nothing, unlike Esc or a close box during a run.
    EXPECT_EQ(boxes.shown, std::vector<std::string> {});
    EXPECT_FALSE(Exists(dir.Path("big.zrn")));
    EXPECT_EQ(ReadBytes(dir.Path("big.bin")), original);
    EXPECT_EQ(TempFilesLeft(), std::vector<std::string> {});
    // The dialog ends once the command has returned.
    QElapsedTimer ending;
    ending.start();
    // Execute is not running here, so the test handles the events itself, for 2 seconds at most,
    // until the window closes.
    while (dialog.Window()->isVisible() && ending.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(dialog.Window()->isVisible());
}

TEST_F(InterruptedStep, SealedTemporariesOnADiskGoWithoutTheirOverwrite)
{
    const std::string original = RandomBytes(400000);
    dir.Write("big.bin", original);
    const std::string disk = dir.Path("tmp");
    std::filesystem::create_directory(disk);
    // Set before the step starts, so that its temporaries go to a folder on disk inside the test's
    // own directory.
    ScopedEnv tmpdir("TMPDIR", disk.c_str());
    TerminationSignals termination(dialog);
    FaultyFiles files;
    Type(item::SourceName, "big.bin");
    Tab();
    Type(item::Passphrase, "secret");
    Click(item::Perform);
    EXPECT_TRUE(platform::StopRequested());
    EXPECT_EQ(Text(item::Outcome), "Operation stopped.");
    EXPECT_EQ(boxes.shown, std::vector<std::string> {});
    EXPECT_FALSE(Exists(dir.Path("big.zrn")));
    EXPECT_EQ(ReadBytes(dir.Path("big.bin")), original);
    EXPECT_EQ(TempFilesLeft(), std::vector<std::string> {});
    // Proves that temporaries were written at all. Without this, the zero count below would also
    // hold for a run that made none.
    EXPECT_FALSE(files.WriteSizes(".TMP").empty());
    EXPECT_EQ(files.Count(FileOp::OpenReadWrite, ".TMP"), 0);
}

// True once process `pid` catches `signal` (its handler is installed).
bool Catches(pid_t pid, int signal)
{
    // The SigCgt line is a hexadecimal mask in which signal n has bit n - 1. For SIGTERM, 15, a
    // mask of 4000 shifted right by 14 gives 1. If the process is gone the file cannot be read and
    // the answer is false.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

TEST(TerminationProcess, TheDialogEndedBySigtermEndsByTheSignal)
{
    const std::string zarn = std::string(ZARN_BINARY_DIR) + "/ui/zarn";
    if (!Exists(zarn))
        GTEST_SKIP() << "zarn is not built";
    TestDir dir;
    const std::string tmp = dir.Path("tmp");
    const std::string runtime = dir.Path("run");
    std::filesystem::create_directory(tmp);
    // The XDG rules demand that the runtime directory be open to its owner only.
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    ::alarm(30);
    const pid_t child = ::fork();
    if (child == 0) {
        const int quiet = ::open("/dev/null", O_RDWR);
        for (int fd : {0, 1, 2})
            ::dup2(quiet, fd);
        ::setenv("TMPDIR", tmp.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::execl(zarn.c_str(), "zarn", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    bool ready = false;
    for (int tries = 0; tries < 2000 && !ready; ++tries) {
        // A SIGTERM sent before the handler is installed would also end the child by the signal,
        // and the status check below would pass without testing anything. The wait is 2000 tries
        // of 5 ms, about 10 seconds.
        ready = Catches(child, SIGTERM);
        if (!ready)
            ::usleep(5000);
    }
    ASSERT_TRUE(ready) << "zarn never set up its handler";
    ::kill(child, SIGTERM);
    int status = 0;
    // This wait has no limit of its own. The alarm set before the fork ends the test if the child
    // never does; a child does not inherit it.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::alarm(0);
    // A child that merely returned an exit code after the signal would fail here.
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
}

} // namespace
} // namespace zarn::test
