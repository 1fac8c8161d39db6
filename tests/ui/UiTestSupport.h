#pragma once
// What the dialog tests share: one application object on the offscreen
// platform for the whole test binary, and scripted message boxes.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QTimer>

#include "transfer/MessageBox.h"
#include "support/Recording.h"
#include "ui/MessageBoxes.h"
#include "ui/PassphraseBox.h"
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
// out) and records each as "0x10 caption|text"; answers the box that asks for
// a passphrase again from `passphrases` (cancelled when it runs out) and
// records it as "again caption|prompt"; restores the routines at the end.
class ScriptedBoxes {
public:
    std::vector<std::string> shown;
    std::deque<int> answers;
    std::deque<std::string> passphrases;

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
        previousAgain_ = ui::SetPassphraseBoxRoutine(
            [this](QWidget*, const std::string& prompt, const std::string& caption) -> std::optional<std::string> {
                shown.push_back("again " + caption + "|" + prompt);
                if (passphrases.empty())
                    return std::nullopt;
                std::string typed = passphrases.front();
                passphrases.pop_front();
                return typed;
            });
    }
    ~ScriptedBoxes()
    {
        ui::SetMessageBoxRoutine(std::move(previous_));
        ui::SetPassphraseBoxRoutine(std::move(previousAgain_));
    }
    ScriptedBoxes(const ScriptedBoxes&) = delete;
    ScriptedBoxes& operator=(const ScriptedBoxes&) = delete;

private:
    ui::MessageBoxRoutine previous_;
    ui::PassphraseBoxRoutine previousAgain_;
};

// Runs `action` once the event loop of a modal run (or box) has started.
inline void WhenRunning(std::function<void()> action) { QTimer::singleShot(0, qApp, std::move(action)); }

} // namespace zarn::test
