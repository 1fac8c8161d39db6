#pragma once
// What the dialog tests share: one application object on the offscreen
// platform for the whole test binary, and scripted message boxes.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QTimer>

#include "transfer/MessageBox.h"
#include "support/Recording.h"
#include "ui/MessageBoxes.h"
#include "ui/ZarnApp.h"

namespace zarn::test {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<ZarnApp>();
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<ZarnApp> app_;
};

inline ::testing::Environment* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Answers every message box from a script (the default button when it runs
// out) and records each as "0x10 caption|text"; restores the routine at the end.
class ScriptedBoxes {
public:
    std::vector<std::string> shown;
    std::deque<int> answers;

    ScriptedBoxes()
    {
        previous_ = ui::SetMessageBoxRoutine([this](QWidget*, const std::string& text, const std::string& caption,
                                                    unsigned flags) {
            shown.push_back(Hex(flags) + " " + caption + "|" + text);
            if (answers.empty())
                return DefaultAnswer(flags);
            int answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
    ~ScriptedBoxes() { ui::SetMessageBoxRoutine(std::move(previous_)); }
    ScriptedBoxes(const ScriptedBoxes&) = delete;
    ScriptedBoxes& operator=(const ScriptedBoxes&) = delete;

private:
    ui::MessageBoxRoutine previous_;
};

// Runs `action` once the event loop of a modal run (or box) has started.
inline void WhenRunning(std::function<void()> action) { QTimer::singleShot(0, qApp, std::move(action)); }

} // namespace zarn::test
