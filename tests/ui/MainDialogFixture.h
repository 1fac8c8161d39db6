#pragma once
// The main dialog on screen for a test: run in a fresh current directory, with
// scripted message and file boxes, and helpers that type and move the focus.

#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <QLineEdit>
#include <QTest>

#include "UiTestSupport.h"
#include "transfer/Uuencode.h"
#include "codec/ZarnHeader.h"
#include "app/DialogItems.h"
#include "support/Recording.h"
#include "support/TestFiles.h"
#include "ui/FileBoxes.h"
#include "ui/ZarnDialog.h"

namespace zarn::test {

// Answers every file box from a script (cancelled when it runs out) and
// records each as "Open Source file"; restores the routine at the end.
class ScriptedFileBoxes {
public:
    std::vector<std::string> shown;
    std::deque<std::optional<std::string>> answers;

    ScriptedFileBoxes()
    {
        previous_ = ui::SetFileBoxRoutine([this](QWidget*, ui::FileBoxKind kind, const std::string& title) {
            shown.push_back((kind == ui::FileBoxKind::Open ? "Open " : "Save ") + title);
            std::optional<std::string> answer;
            if (!answers.empty()) {
                answer = answers.front();
                answers.pop_front();
            }
            return answer;
        });
    }
    ~ScriptedFileBoxes() { ui::SetFileBoxRoutine(std::move(previous_)); }
    ScriptedFileBoxes(const ScriptedFileBoxes&) = delete;
    ScriptedFileBoxes& operator=(const ScriptedFileBoxes&) = delete;

private:
    ui::FileBoxRoutine previous_;
};

// The bytes of an encoded file: `header` followed by `data`.
inline std::string HeadedBytes(const ZarnHeader& header, const std::string& data = "")
{
    std::string bytes(HeaderSize, '\0');
    std::memcpy(bytes.data(), &header, HeaderSize);
    return bytes + data;
}

// `bytes` uuencoded under `beginName`, as the engine writes it.
inline std::string Uuencoded(const TestDir& dir, const std::string& bytes, const std::string& beginName)
{
    RecordingHost host;
    const std::string plain = dir.Write(".uu-in", bytes);
    const std::string text = dir.Path(".uu-out");
    EXPECT_TRUE(UuEncodeFile(host, plain, text, beginName));
    std::string result = ReadBytes(text);
    std::remove(plain.c_str());
    std::remove(text.c_str());
    return result;
}

template <class DialogType>
class MainDialogFixtureOf : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialog.Create();
        dialog.Window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.Window()));
    }

    std::string Text(int id) { return dialog.ItemText(id); }
    bool Enabled(int id) { return dialog.IsItemEnabled(id); }
    void Focus(int id)
    {
        dialog.Item(id)->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }
    // Types `text` into an emptied edit, which keeps the focus.
    void Type(int id, const std::string& text)
    {
        Focus(id);
        static_cast<QLineEdit*>(dialog.Item(id))->clear();
        QTest::keyClicks(dialog.Item(id), QString::fromStdString(text));
    }
    // Leaves the focused field with Tab, to the next control.
    void Tab() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }
    void Click(int id) { QTest::mouseClick(dialog.Item(id), Qt::LeftButton); }

    TestDir dir;
    InDirectory cwd {dir.Root()};
    ScriptedBoxes boxes;
    ScriptedFileBoxes fileBoxes;
    DialogType dialog;
};

} // namespace zarn::test
