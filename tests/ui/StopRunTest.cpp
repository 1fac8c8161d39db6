// Stopping a running operation from the dialog: Esc or a close box asks; Yes
// stops the run as a termination signal does, No lets it go on.

#include <filesystem>
#include <functional>
#include <set>

#include <gtest/gtest.h>
#include <QTest>

#include "MainDialogFixture.h"
#include "app/DialogItems.h"
#include "platform/Interrupt.h"
#include "platform/TempNames.h"
#include "transfer/MessageBox.h"
#include "ui/ProgressDialog.h"

namespace zarn::test {
namespace {

// The main dialog that acts once, while a step has its progress box up.
class StoppableDialog : public ZarnDialog {
public:
    // Set by the test just before it clicks Perform. SetPosition empties it when it fires, so one
    // setting acts in one step at most.
    std::function<void(StoppableDialog&)> duringStep;

    void SetPosition(std::int64_t amount) override
    {
        ZarnDialog::SetPosition(amount);
        // The action is taken out of the member before it is called. Its question runs an event
        // loop of its own, so a progress report arriving meanwhile finds the member empty and
        // cannot ask twice.
        if (duringStep && ActiveProgress && amount > 0)
            std::exchange(duringStep, nullptr)(*this);
    }
};

std::set<std::string> Temporaries()
{
    std::set<std::string> files;
    for (const std::string& folder : platform::TempDirectories()) {
        // With the error code, a folder that cannot be opened adds no names instead of throwing.
        std::error_code error;
        // The folder's own lock and marker live as long as the program.
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (!entry.path().filename().string().starts_with(".zarn-"))
                files.insert(entry.path().string());
    }
    return files;
}

using StopRun = MainDialogFixtureOf<StoppableDialog>;

TEST_F(StopRun, EscOrACloseBoxAsksAndYesStopsAsASignalDoes)
{
    struct Case {
        const char* name;
        std::function<void(StoppableDialog&)> ask;
    };
    const Case cases[] = {
        {"Esc", [](StoppableDialog& d) { QTest::keyClick(d.Window(), Qt::Key_Escape); }},
        {"close box", [](StoppableDialog& d) { d.Window()->close(); }},
        {"close box of the progress box", [](StoppableDialog& d) { d.ActiveProgress->Window()->close(); }},
    };
    const std::string source = dir.Write("big.bin", RandomBytes(3'000'000));
    for (const Case& c : cases) {
        for (bool existing : {false, true}) {
            for (int answer : {IDYES, IDNO}) {
                SCOPED_TRACE(std::string(c.name) + (existing ? ", old destination" : ", new destination") +
                             (answer == IDYES ? ", Yes" : ", No"));
                const std::string destination = dir.Path("big.zrn");
                // The No round before this one leaves a finished destination behind. Removing it
                // lets `existing` alone decide whether an old file is there.
                std::filesystem::remove(destination);
                if (existing)
                    dir.Write("big.zrn", "old bytes");
                dialog.NameChosen(item::SourceName, source);
                // Taken before Perform, so the comparison after the run finds just the temporaries
                // the run itself left behind.
                const std::set<std::string> temporaries = Temporaries();
                boxes.shown.clear();
                // With an old destination another box comes up first and takes IDOK, so the stop
                // question gets `answer` in both cases.
                boxes.answers = existing ? std::deque<int> {IDOK, answer} : std::deque<int> {answer};
                dialog.duringStep = c.ask;
                Click(item::Perform);
                // This has to be an ASSERT: back() on an empty list below would be undefined.
                ASSERT_EQ(boxes.shown.size(), existing ? 2u : 1u);
                EXPECT_NE(boxes.shown.back().find("Stop the running operation?"), std::string::npos);
                EXPECT_TRUE(dialog.Window()->isVisible());
                // After Yes too the request must be gone by now, since the next round runs in the
                // same process with the same dialog.
                EXPECT_FALSE(platform::StopRequested());
                EXPECT_EQ(Temporaries(), temporaries);
                if (answer == IDYES) {
                    EXPECT_EQ(Text(item::Outcome), "Operation stopped.");
                    EXPECT_EQ(ReadBytes(destination), existing ? "old bytes" : "");
                    // Tells a missing destination from an empty one, which the comparison with ""
                    // above cannot.
                    EXPECT_EQ(Exists(destination), existing);
                } else {
                    EXPECT_EQ(Text(item::Outcome), "Operation successful.");
                    EXPECT_EQ(ReadBytes(destination).substr(0, 4), "ZARN");
                }
                // Nothing else is left beside the files.
                std::size_t entries = 0;
                for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Root()))
                    ++entries;
                // The source always counts as one. Yes with a new destination leaves 1 entry; the
                // other rounds leave 2.
                EXPECT_EQ(entries, Exists(destination) ? 2u : 1u);
            }
        }
    }
}

TEST_F(StopRun, WithoutARunningOperationEscEndsTheDialog)
{
    // No progress box is up, so Esc closes the window without a question.
    QTest::keyClick(dialog.Window(), Qt::Key_Escape);
    EXPECT_FALSE(dialog.Window()->isVisible());
    EXPECT_TRUE(boxes.shown.empty());
}

} // namespace
} // namespace zarn::test
