#include "ui/TerminationSignals.h"

#include <csignal>
#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QTimer>

#include "UiTestSupport.h"
#include "ui/Dialog.h"

namespace zarn::test {
namespace {

using namespace zarn::ui;

class SlowDialog : public Dialog {
public:
    std::vector<std::string> events;

    SlowDialog() : Dialog(nullptr, "ZARN")
    {
        // A command that is still running when the signal comes.
        Respond(120, [this](int) {
            ::raise(SIGTERM);
            QElapsedTimer running;
            running.start();
            while (running.elapsed() < 300)
                KeepDrawn();
            events.push_back("command done");
        });
    }
};

TEST(TerminationSignals, SigtermEndsTheDialogAsTheCloseBoxDoes)
{
    SlowDialog dialog;
    TerminationSignals termination(dialog);
    QTimer::singleShot(50, [] { ::raise(SIGTERM); });
    EXPECT_EQ(dialog.Execute(), 2);
}

TEST(TerminationSignals, ARunningCommandFinishesFirst)
{
    SlowDialog dialog;
    TerminationSignals termination(dialog);
    QTimer::singleShot(50, [&] { dialog.Send(120, 0); });
    EXPECT_EQ(dialog.Execute(), 2);
    EXPECT_EQ(dialog.events, std::vector<std::string> {"command done"});
}

} // namespace
} // namespace zarn::test
