/*
 * Drives the dialog's import from and export to the clipboard through the application's own
 * clipboard object, and compares what the dialog did with exact expected sequences. A dialog
 * subclass logs progress calls, message boxes and the chosen source; each case empties that log,
 * fills the clipboard, starts the operation, and then reads the log together with the file or the
 * clipboard. Failing cases put a faulty file layer in place while the operation runs. The last
 * test uses the plain dialog instead, because it needs the real handling of a chosen source to see
 * which destination is proposed.
 */
#include "ui/ZarnDialog.h"

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTest>

#include "MainDialogFixture.h"
#include "UiTestSupport.h"
#include "app/DialogItems.h"
#include "support/FaultyFiles.h"
#include "support/TestFiles.h"

namespace zarn::test {
namespace {

using Calls = std::vector<std::string>;

// The tests treat these as two separate formats: an export must always offer the first, and the
// second only where a case says so.
const QString PlainText = QStringLiteral("text/plain");
const QString Utf8Text = QStringLiteral("text/plain;charset=utf-8");

// The main dialog, recording its progress calls, its boxes and the chosen source.
class ObservedDialog : public ZarnDialog {
public:
    // Holds the calls in the order they came. It is shared by all cases of a test, so each case
    // must clear it first.
    Calls calls;
    void OpenProgress(std::uint16_t id) override
    {
        calls.push_back("OpenProgress " + std::to_string(id));
        ZarnDialog::OpenProgress(id);
    }
    void CloseProgress() override
    {
        calls.push_back("CloseProgress");
        ZarnDialog::CloseProgress();
    }
    void SetTotal(std::int64_t amount) override
    {
        calls.push_back("SetTotal " + std::to_string(amount));
        ZarnDialog::SetTotal(amount);
    }
    void SetPosition(std::int64_t amount) override
    {
        calls.push_back("SetPosition " + std::to_string(amount));
        ZarnDialog::SetPosition(amount);
    }
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override
    {
        // The prefix records that a progress window was still open when the box came up, so the
        // log shows that the box precedes the closing. An entry reads like "over progress 0x10
        // Operation failed.|Clipboard empty."
        calls.push_back(std::string(ActiveProgress ? "over progress " : "") + Hex(flags) + " " + caption + "|" +
                        text);
        return ZarnDialog::MessageBox(text, caption, flags);
    }
    // The base class is not called, so the import ends with this entry and the new file is not
    // examined any further.
    void SourceChosen(const std::string& name) override { calls.push_back("SourceChosen " + name); }
};

class ClipboardFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialog.Create();
        // A snapshot for comparison: files that were there before the test do not count as left
        // behind.
        tempsBefore = TempFilesLeft();
    }
    // Whatever a test did, failed operations included, no progress window may remain open.
    void TearDown() override { EXPECT_EQ(dialog.ActiveProgress, nullptr); }

    static QClipboard& Clipboard() { return *QGuiApplication::clipboard(); }
    static void PutOnClipboard(const QString& format, const QByteArray& bytes)
    {
        auto* data = new QMimeData;
        data->setData(format, bytes);
        // The clipboard takes ownership of the data object, so it is not deleted here.
        Clipboard().setMimeData(data);
    }
    // The size is passed along because the bytes may contain zeros, at which a plain C string
    // would end.
    static QByteArray Bytes(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }

    ScriptedBoxes boxes;
    ObservedDialog dialog;
    std::vector<std::string> tempsBefore;
};

TEST_F(ClipboardFixture, ImportWritesTheTextUnchangedIntoTheNewSource)
{
    struct Case {
        const char* what;
        QString format;
        std::string onClipboard;
        std::string inFile;
        Calls progress;
    };
    const std::string big = TextBytes(65536);
    // The zero byte case gives its length, 5, so that the bytes after the zero reach the
    // clipboard; the file must still hold only "ab", with a total of 2. The largest case shows the
    // step size: two steps of 30000 and a last one of 5536 make 65536.
    const Case cases[] = {
        {"abc", PlainText, "abc", "abc", {"SetTotal 3", "SetPosition 3"}},
        {"CR LF", PlainText, "one\r\ntwo\r\n", "one\r\ntwo\r\n", {"SetTotal 10", "SetPosition 10"}},
        {"8-bit bytes", PlainText, "\xE4\xF6\xFC\x80", "\xE4\xF6\xFC\x80", {"SetTotal 4", "SetPosition 4"}},
        {"up to the zero byte", PlainText, std::string("ab\0cd", 5), "ab", {"SetTotal 2", "SetPosition 2"}},
        {"only UTF-8 text", Utf8Text, "gr\xC3\xBC\xC3\x9F", "gr\xC3\xBC\xC3\x9F", {"SetTotal 6", "SetPosition 6"}},
        {"65536 bytes",
         PlainText,
         big,
         big,
         {"SetTotal 65536", "SetPosition 30000", "SetPosition 60000", "SetPosition 65536"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialog.calls.clear();
        PutOnClipboard(c.format, Bytes(c.onClipboard));
        QTest::mouseClick(dialog.Item(item::SourceClipboard), Qt::LeftButton);

        // Guards the access to the last entry, which an empty log does not have.
        ASSERT_FALSE(dialog.calls.empty());
        const std::string chosen = dialog.calls.back();
        ASSERT_EQ(chosen.rfind("SourceChosen ", 0), 0u) << chosen;
        // The prefix "SourceChosen " has 13 characters; what follows is the path of the new file.
        const std::string temp = chosen.substr(13);
        Calls expected {"OpenProgress 8500"};
        expected.insert(expected.end(), c.progress.begin(), c.progress.end());
        // The source is announced only after the progress window has closed.
        expected.insert(expected.end(), {"CloseProgress", chosen});
        EXPECT_EQ(dialog.calls, expected);
        EXPECT_EQ(std::filesystem::path(temp).filename().string().rfind("~CLP", 0), 0u) << temp;
        EXPECT_EQ(ReadThroughFileLayer(temp), c.inFile);
        EXPECT_TRUE(boxes.shown.empty());
        // The file stays until this call, which must remove it; doing so in every case keeps the
        // files from piling up.
        dialog.EraseClipboardFiles();
        EXPECT_FALSE(Exists(temp));
    }
}

TEST_F(ClipboardFixture, FailedImportShowsWhyAndLeavesNoFile)
{
    // The preparation receives the faulty file layer, so one function can both fill the clipboard
    // and arm a fault.
    struct Case {
        const char* what;
        std::function<void(FaultyFiles&)> setUp;
        std::string message;
    };
    auto image = [](FaultyFiles&) {
        auto* data = new QMimeData;
        data->setImageData(QImage(4, 4, QImage::Format_RGB32));
        Clipboard().setMimeData(data);
    };
    auto text = [](FaultyFiles&) { PutOnClipboard(PlainText, "abc"); };
    // The last two cases put valid text on the clipboard first, so that the import gets as far as
    // the file operation that is to fail.
    const Case cases[] = {
        {"only an image", image, "I cannot handle the present clipboard data format."},
        {"empty", [](FaultyFiles&) { Clipboard().clear(); }, "Clipboard empty."},
        {"text without bytes", [](FaultyFiles&) { PutOnClipboard(PlainText, {}); }, "Clipboard data access failed."},
        {"file not created",
         [&](FaultyFiles& f) {
             text(f);
             f.Fail(FileOp::Create, 1);
         },
         "Error creating file "},
        {"write fails",
         [&](FaultyFiles& f) {
             text(f);
             f.Fail(FileOp::Write, 1);
         },
         "Error while writing to "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialog.calls.clear();
        // A new one for each case, so no armed fault carries over. It must exist before the
        // preparation and last through the import.
        FaultyFiles faults;
        c.setUp(faults);
        dialog.SourceFromClipboard();
        // How far the progress got before the failure is not the point here, so those calls are
        // removed; opening, box and closing must remain, in that order.
        std::erase_if(dialog.calls, [](const std::string& call) { return call.rfind("Set", 0) == 0; });
        ASSERT_EQ(dialog.calls.size(), 3u);
        EXPECT_EQ(dialog.calls[0], "OpenProgress 8500");
        // Only the start of the text is compared, because the file errors go on after the expected
        // part, for instance after "Error creating file ".
        EXPECT_EQ(dialog.calls[1].rfind("over progress 0x10 Operation failed.|" + c.message, 0), 0u)
            << dialog.calls[1];
        EXPECT_EQ(dialog.calls[2], "CloseProgress");
        EXPECT_EQ(TempFilesLeft(), tempsBefore);
    }
}

TEST_F(ClipboardFixture, ExportPutsTheWholeFileOnTheClipboard)
{
    struct Case {
        const char* what;
        std::string bytes;
        bool unicode;
        Calls progress;
    };
    // An empty file sets a total of 0 and no position. The text case counts bytes, not characters:
    // 6 for the first word, 3 for the second and 4 for the two line ends make 13. The random bytes
    // must not be offered as UTF-8.
    const Case cases[] = {
        {"0 bytes", "", true, {"SetTotal 0"}},
        {"CR LF text", "gr\xC3\xBC\xC3\x9F\r\nend\r\n", true, {"SetTotal 13", "SetPosition 13"}},
        {"65536 bytes",
         RandomBytes(65536),
         false,
         {"SetTotal 65536", "SetPosition 30000", "SetPosition 60000", "SetPosition 65536"}},
    };
    TestDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialog.calls.clear();
        // Known old content, so that an export that puts nothing on the clipboard is noticed.
        PutOnClipboard(PlainText, "before");
        dialog.DestinationEdit.SetText(dir.Write("out.txt", c.bytes));
        // The name was set from code, so the buttons are brought up to date before the click; a
        // disabled button would ignore it.
        dialog.UpdateButtons();
        QTest::mouseClick(dialog.Item(item::DestinationClipboard), Qt::LeftButton);

        Calls expected {"OpenProgress 8601"};
        expected.insert(expected.end(), c.progress.begin(), c.progress.end());
        expected.push_back("CloseProgress");
        EXPECT_EQ(dialog.calls, expected);
        const QMimeData* data = Clipboard().mimeData();
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(data->hasFormat(PlainText));
        EXPECT_EQ(data->data(PlainText), Bytes(c.bytes));
        EXPECT_EQ(data->hasFormat(Utf8Text), c.unicode);
        EXPECT_TRUE(boxes.shown.empty());
    }
}

TEST_F(ClipboardFixture, FailedExportLeavesTheClipboardAsItWas)
{
    TestDir dir;
    const std::string file = dir.Write("out.bin", RandomBytes(65536));
    struct Case {
        const char* what;
        std::string name;
        int failingRead;  // 0: none
        std::string report;
    };
    // In the second case the second read fails, so the export breaks off when part of the file has
    // already been read. Even then the clipboard must keep its old content.
    const Case cases[] = {
        {"missing file", dir.Path("none"), 0,
         "Error opening file " + dir.Path("none") + " for reading. No such file or directory."},
        {"file shrank", file, 2, "Error while reading from " + file + "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialog.calls.clear();
        PutOnClipboard(PlainText, "before");
        FaultyFiles faults;
        if (c.failingRead)
            faults.Fail(FileOp::Read, c.failingRead, "out.bin", 0);
        dialog.DestinationEdit.SetText(c.name);
        dialog.DestinationToClipboard();
        EXPECT_EQ(dialog.calls.front(), "OpenProgress 8601");
        EXPECT_EQ(dialog.calls.back(), "CloseProgress");
        // Searched for anywhere in the log, since progress calls may stand between the opening and
        // the box.
        EXPECT_NE(std::find(dialog.calls.begin(), dialog.calls.end(),
                            "over progress 0x10 Operation failed.|" + c.report),
                  dialog.calls.end());
        EXPECT_EQ(Clipboard().mimeData()->data(PlainText), "before");
    }
}

} // namespace
} // namespace zarn::test

namespace zarn::test {
namespace {

using ClipboardDestination = MainDialogFixtureOf<ZarnDialog>;

TEST_F(ClipboardDestination, IsProposedInTheCurrentFolder)
{
    struct Case {
        const char* what;
        std::string text;
        std::string proposed;
    };
    // Plain text carries no file name and gets a fixed one; uuencoded text names its file in its
    // header, and that name is proposed.
    const Case cases[] = {
        {"plain text", "just some words\n", "clipboard.zrn"},
        {"uuencoded text", Uuencoded(dir, "hello", "notes.txt"), "notes.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the fields, so a destination left from the previous case cannot pass for a new
        // proposal.
        dialog.ResetFields();
        auto* data = new QMimeData;
        data->setData(PlainText, QByteArray(c.text.data(), static_cast<qsizetype>(c.text.size())));
        QGuiApplication::clipboard()->setMimeData(data);
        Click(item::SourceClipboard);
        // The source must lie outside the test folder; otherwise the next check could not tell the
        // current folder from the source's own.
        EXPECT_NE(std::filesystem::path(Text(item::SourceName)).parent_path(), dir.Root());
        EXPECT_EQ(Text(item::DestinationName), dir.Path(c.proposed));
        EXPECT_EQ(boxes.shown, std::vector<std::string> {});
    }
    // Both imports have created a source file by now, and one call after the loop removes them.
    dialog.EraseClipboardFiles();
}

} // namespace
} // namespace zarn::test
