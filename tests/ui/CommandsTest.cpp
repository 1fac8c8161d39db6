/*
 * Drives the dialog's perform, kill and reset commands and checks the questions asked, the
 * pipeline chosen and the state left in the items. StubbedDialog replaces the two pipeline entry
 * points, so a run ends in a recorded name and request and writes no output. The scripted boxes
 * supply the answers and collect the texts shown; the dialog and boxes are shared by all rows of a
 * table, so each row resets what it compares. The files themselves are real, and FaultyFiles makes
 * chosen operations on them fail.
 */
#include <deque>
#include <unistd.h>

#include <gtest/gtest.h>

#include "MainDialogFixture.h"
#include "ui/DialogRequest.h"
#include "support/FaultyFiles.h"
#include "transfer/Clock.h"

namespace zarn::test {
namespace {

using Texts = std::vector<std::string>;

// The main dialog with its pipelines replaced by records of their runs.
class StubbedDialog : public ZarnDialog {
public:
    // Names in the order of the calls. They add up until a test clears them, which lets one test
    // check a sequence of runs.
    Texts ran;
    TransferRequest request;  // the last one handed down
    void EncodeSource(TransferRequest r) override
    {
        ran.push_back("EncodeSource");
        request = r;
    }
    void DecodeSource(TransferRequest r) override
    {
        ran.push_back("DecodeSource");
        request = r;
    }
};

using CommandsFixture = MainDialogFixtureOf<StubbedDialog>;

// Expected box records have one form: a number, the caption, a bar and the text. They are compared
// whole, so a changed word or number fails the test.
const std::string NoSource = "0x10 Oops!|Please specify source file, or copy data from clipboard.";
const std::string NoDestination = "0x10 Oops!|Please specify destination file.";
const std::string SameNames = "0x10 Oops!|Source and destination file names are the same.";
const std::string SourceMissing = "0x10 Operation failed.|Source file does not exist.";
const std::string Overwrite =
    "0x121 Destination file exists.|The destination file does already exist. Are you sure you want me to "
    "overwrite it?";

TEST_F(CommandsFixture, PerformChecksInOrderThenRunsThePipeline)
{
    const std::string src = dir.Write("src.bin", "source");
    const std::string dst = dir.Write("dst.bin", "old");
    // Three entries that a comparison of names cannot judge: a symbolic link and a hard link to
    // the source, and a link whose target does not exist.
    ASSERT_EQ(::symlink(src.c_str(), dir.Path("link").c_str()), 0);
    ASSERT_EQ(::link(src.c_str(), dir.Path("hard").c_str()), 0);
    ASSERT_EQ(::symlink(dir.Path("nowhere").c_str(), dir.Path("dangling").c_str()), 0);
    struct Case {
        const char* name;
        std::string source;
        std::string destination;
        // Copied into the dialog's header flag, which picks decoding over encoding.
        bool headed;
        // Left empty, a question gets the box's default answer, which for overwriting must be a
        // refusal.
        std::deque<int> answers;
        Texts shown;
        Texts ran;
    };
    // The rows pin the order of the checks: source given, destination given, names differ, source
    // exists, destination free. "x" and "x" name no file, yet the report is about equal names, so
    // that check comes before the one for a missing source. Two empty names bring up the source
    // message alone.
    const Case cases[] = {
        {"both empty", "", "", false, {}, {NoSource}, {}},
        {"no destination", src, "", false, {}, {NoDestination}, {}},
        {"same texts, no file", "x", "x", false, {}, {SameNames}, {}},
        {"link to the source", src, dir.Path("link"), false, {}, {SameNames}, {}},
        {"hard link", dir.Path("hard"), src, false, {}, {SameNames}, {}},
        {"other spelling", src, dir.Root() + "/./src.bin", false, {}, {SameNames}, {}},
        {"relative spelling", "src.bin", src, false, {}, {SameNames}, {}},
        {"missing source", dir.Path("gone"), dir.Path("new"), false, {}, {SourceMissing}, {}},
        {"new destination", src, dir.Path("new"), false, {}, {}, {"EncodeSource"}},
        {"headed source", src, dir.Path("new"), true, {}, {}, {"DecodeSource"}},
        {"overwrite cancelled", src, dst, false, {IDCANCEL}, {Overwrite}, {}},
        {"overwrite by default", src, dst, false, {}, {Overwrite}, {}},
        {"overwrite confirmed", src, dst, false, {IDOK}, {Overwrite}, {"EncodeSource"}},
        // A name that is taken is asked about, whatever its entry is.
        {"dangling link destination", src, dir.Path("dangling"), false, {}, {Overwrite}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.shown.clear();
        boxes.answers = c.answers;
        dialog.ran.clear();
        dialog.SourceEdit.SetText(c.source);
        dialog.DestinationEdit.SetText(c.destination);
        // Set by hand after the names, so the row and not the content of src.bin decides which
        // pipeline runs.
        dialog.Source.hasHeader = c.headed;
        // Starts as a leftover Yes. The "new destination" row asks nothing and expects false
        // afterwards, so Perform has to withdraw old consent itself.
        dialog.OverwriteConsent = true;
        dialog.Perform();
        EXPECT_EQ(boxes.shown, c.shown);
        EXPECT_EQ(dialog.ran, c.ran);
        // Only a Yes to the question lets the run replace a destination.
        if (!c.ran.empty()) {
            EXPECT_EQ(dialog.OverwriteConsent, c.answers == std::deque<int> {IDOK});
            EXPECT_EQ(dialog.request.overwrite, dialog.OverwriteConsent);
        }
    }
    // Holds even after the confirmed overwrite: the stubs write nothing, so Perform itself must
    // leave the old destination alone.
    EXPECT_EQ(ReadBytes(src), "source");
    EXPECT_EQ(ReadBytes(dst), "old");
}

TEST_F(CommandsFixture, TheRequestHandedDownIsWhatTheItemsHoldNow)
{
    dialog.SourceEdit.SetText(dir.Path("a.txt"));
    dialog.DestinationEdit.SetText(dir.Path("a.zrn"));
    dialog.PassphraseEdit.SetText("pw");
    dialog.MessageEdit.SetText("hi");
    dialog.CompressCheck.SetState(1);
    dialog.UuencodeCheck.SetState(1);
    dialog.EncryptCheck.SetState(1);
    dialog.OverwriteConsent = false;
    const TransferRequest r = ui::DialogRequest(dialog);
    EXPECT_EQ(r.source, dir.Path("a.txt"));
    EXPECT_EQ(r.destination, dir.Path("a.zrn"));
    EXPECT_EQ(r.passphrase, "pw");
    EXPECT_EQ(r.message, "hi");
    EXPECT_TRUE(r.compress && r.uuencode && r.askHeader);
    EXPECT_EQ(r.protection, Protection::Encrypt);
    EXPECT_FALSE(r.overwrite);

    // The first request is a separate object; a second one must follow the items as changed since.
    // Clearing the encrypt box gives Scramble, not an absence of protection.
    dialog.CompressCheck.SetState(0);
    dialog.EncryptCheck.SetState(0);
    dialog.OverwriteConsent = true;
    const TransferRequest s = ui::DialogRequest(dialog);
    EXPECT_FALSE(s.compress);
    EXPECT_EQ(s.protection, Protection::Scramble);
    EXPECT_TRUE(s.overwrite);
}

TEST_F(CommandsFixture, EnterPerformsWithThePreviousAnalysisLeavingAnalysesAgain)
{
    dir.Write("plain.txt", "plain");
    // The header carries the name back.txt, which the analysis later proposes as the destination.
    dir.Write("coded.zrn", HeadedBytes(FillHeader(true, false, 0, "back.txt", "")));
    Type(item::SourceName, "plain.txt");
    Tab();
    Type(item::SourceName, "coded.zrn");
    // Return leaves the focus in the name field, so coded.zrn is not analysed yet. The run still
    // follows the analysis of plain.txt: it encodes, and the destination stays plain.zrn.
    QTest::keyClick(dialog.Item(item::SourceName), Qt::Key_Return);
    EXPECT_EQ(dialog.ran, Texts {"EncodeSource"});
    EXPECT_EQ(QApplication::focusWidget(), dialog.Item(item::SourceName));
    EXPECT_EQ(Text(item::DestinationName), dir.Path("plain.zrn"));

    // Leaving the field triggers the analysis. The header is found, so the destination becomes
    // back.txt and the next Return decodes.
    Tab();
    EXPECT_EQ(Text(item::DestinationName), dir.Path("back.txt"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(dialog.ran, (Texts {"EncodeSource", "DecodeSource"}));
    EXPECT_TRUE(boxes.shown.empty());
}

std::string EraseQuestion(const std::string& name)
{
    return "0x124 Erase source file|Are you sure you want to erase " + name +
           " ? You will not be able to undelete it!";
}

TEST_F(CommandsFixture, KillAsksThenErasesAndClearsThatSide)
{
    // Groups the items of one side with those of the opposite side, so one loop body can check a
    // kill in either direction.
    struct Side {
        int kill, size, otherSize;
        ui::ListBox* list;
        ui::ListBox* otherList;
    };
    const Side source {item::KillSource, item::SourceSize, item::DestinationSize,
                       &dialog.SourceDump, &dialog.DestinationDump};
    const Side destination {item::KillDestination, item::DestinationSize, item::SourceSize,
                            &dialog.DestinationDump, &dialog.SourceDump};
    struct Case {
        const char* name;
        // A reference on purpose: the loop finds out which side it has by comparing addresses with
        // `source`, and a copy would never match.
        const Side& side;
        // Both fields name the same file, so erasing it through one side has to clear the other as
        // well.
        bool sameNames;
        std::deque<int> answers;
        bool erased;
        bool otherCleared;
    };
    const Case cases[] = {
        {"source, No", source, false, {IDNO}, false, false},
        {"source, by default", source, false, {}, false, false},
        {"source, Yes", source, false, {IDYES}, true, false},
        {"destination, No", destination, false, {IDNO}, false, false},
        {"destination, Yes", destination, false, {IDYES}, true, false},
        {"source named twice, Yes", source, true, {IDYES}, true, true},
        {"destination named twice, Yes", destination, true, {IDYES}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each row, because an earlier Yes may have erased it.
        const std::string src = dir.Write("src.bin", "AB\n");
        const std::string dst = c.sameNames ? src : dir.Write("dst.bin", "0123456789");
        dialog.SourceChosen(src);
        dialog.DestinationChosen(dst);
        const std::string target = &c.side == &source ? src : dst;
        const std::string fileType = Text(item::FileType);
        boxes.shown.clear();
        boxes.answers = c.answers;

        Click(c.side.kill);

        EXPECT_EQ(boxes.shown, Texts {EraseQuestion(target)});
        EXPECT_EQ(Exists(target), !c.erased);
        // One file type item serves both sides: erasing the destination is reported there too, and
        // a No must leave its text as it was.
        EXPECT_EQ(Text(item::FileType), c.erased ? "file has been erased" : fileType);
        // These comparisons work in both directions. After a Yes the size reads "---", the list is
        // empty and the button is off; after a No none of this may be true.
        EXPECT_EQ(Text(c.side.size) == "---", c.erased);
        EXPECT_EQ(c.side.list->Count() == 0, c.erased);
        EXPECT_EQ(Enabled(c.side.kill), !c.erased);
        EXPECT_EQ(Text(c.side.otherSize) == "---", c.otherCleared);
        EXPECT_EQ(c.side.otherList->Count() == 0, c.otherCleared);
        // A kill clears what was known about the file, but the names stay in both fields.
        EXPECT_EQ(Text(item::SourceName), src);
        EXPECT_EQ(Text(item::DestinationName), dst);
        EXPECT_TRUE(dialog.ran.empty());
        // With equal names this is the source, perhaps already erased, so the result is ignored.
        std::remove(dst.c_str());
    }
}

TEST_F(CommandsFixture, ASourceThatCannotBeReadIsReportedAsSuch)
{
    const std::string src = dir.Write("locked.bin", "source");
    dialog.SourceEdit.SetText(src);
    dialog.DestinationEdit.SetText(dir.Path("new"));
    FaultyFiles faults;
    // The file exists but cannot be opened, so the message must be about opening and not the one
    // for a missing source. No pipeline may start either.
    faults.Fail(FileOp::OpenRead, 1, "locked.bin");
    dialog.Perform();
    EXPECT_EQ(boxes.shown, Texts {"0x10 Operation failed.|Error opening file " + src + " for reading."});
    EXPECT_TRUE(dialog.ran.empty());
    EXPECT_EQ(ReadBytes(src), "source");
}

TEST_F(CommandsFixture, AKillThatLeavesTheFileShowsItAgain)
{
    struct Case {
        const char* name;
        bool failWrite;  // the erase fails and the file stays
        bool sameFile;   // the destination is the source reached through a linked folder
    };
    const Case cases[] = {
        {"failed erase", true, false},
        {"erased under another name", false, true},
    };
    // The link points at the test directory itself, so alias/src.bin and src.bin are one file
    // under two different names.
    ASSERT_EQ(::symlink(dir.Root().c_str(), dir.Path("alias").c_str()), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string src = dir.Write("src.bin", "AB\n");
        const std::string dst = c.sameFile ? dir.Path("alias/src.bin") : dir.Write("dst.bin", "0123456789");
        dialog.SourceChosen(src);
        dialog.DestinationChosen(dst);
        const std::string fileType = Text(item::FileType);
        boxes.shown.clear();
        boxes.answers = {IDYES};
        {
            // The inner block ends the faults before the results are checked and the files
            // removed.
            FaultyFiles faults;
            if (c.failWrite)
                faults.Fail(FileOp::Write, 1, "src.bin");
            Click(item::KillSource);
        }
        // Erasing involves a write to the file. When that fails the file stays, and the source
        // side must show it as before: 3 bytes, one dump row, kill button on.
        EXPECT_EQ(Exists(src), c.failWrite);
        EXPECT_EQ(Text(item::FileType), c.failWrite ? fileType : "file has been erased");
        EXPECT_EQ(Text(item::SourceSize), c.failWrite ? "3" : "---");
        EXPECT_EQ(dialog.SourceDump.Count(), c.failWrite ? 1 : 0);
        EXPECT_EQ(Enabled(item::KillSource), c.failWrite);
        // The other side shows what is left under its name: nothing when it was the same file.
        EXPECT_EQ(Text(item::DestinationSize), c.sameFile ? "---" : "10");
        // Ten bytes fill two dump rows, where the three of the source fit into one.
        EXPECT_EQ(dialog.DestinationDump.Count(), c.sameFile ? 0 : 2);
        std::remove(src.c_str());
        std::remove(dir.Path("dst.bin").c_str());
    }
}

TEST_F(CommandsFixture, ButtonsFollowResetChoosingAndKilling)
{
    struct Buttons {
        bool fromClipboard, killSource, toClipboard, killDestination;
        // Lets a whole button state be compared in a single expectation.
        bool operator==(const Buttons&) const = default;
    };
    auto buttons = [&] {
        return Buttons {Enabled(item::SourceClipboard), Enabled(item::KillSource), Enabled(item::DestinationClipboard),
                        Enabled(item::KillDestination)};
    };
    // The extra parentheses are needed: the preprocessor would otherwise split the macro argument
    // at the commas inside the braces.
    EXPECT_TRUE((buttons() == Buttons {true, false, false, false}));
    dialog.SourceChosen(dir.Write("a.txt", "a"));
    EXPECT_TRUE((buttons() == Buttons {false, true, false, false}));
    dialog.DestinationChosen(dir.Write("b.bin", "b"));
    EXPECT_TRUE((buttons() == Buttons {false, true, true, true}));
    // One answer for each of the two kills below, taken in turn.
    boxes.answers = {IDYES, IDYES};
    dialog.KillDestination();
    EXPECT_TRUE((buttons() == Buttons {false, true, false, false}));
    dialog.KillSource();
    // Erasing the source does not bring its clipboard button back, since the name is still in the
    // field; only the reset below does.
    EXPECT_TRUE((buttons() == Buttons {false, false, false, false}));
    Click(item::Reset);
    EXPECT_TRUE((buttons() == Buttons {true, false, false, false}));
}

TEST_F(CommandsFixture, ResetCommandAlsoEmptiesThePassphrase)
{
    dialog.SourceChosen(dir.Write("a.txt", "a"));
    dialog.PassphraseEdit.SetText("secret");
    // ResetFields empties the names but keeps the passphrase; the Reset button, clicked further
    // down, has to clear both.
    dialog.ResetFields();
    EXPECT_EQ(Text(item::Passphrase), "secret");
    EXPECT_EQ(Text(item::SourceName), "");
    // The reset touched only the fields, so the file is still on disk and can be chosen again.
    dialog.SourceChosen(dir.Path("a.txt"));
    Click(item::Reset);
    EXPECT_EQ(Text(item::Passphrase), "");
    EXPECT_EQ(Text(item::SourceName), "");
    EXPECT_EQ(Text(item::DestinationName), "");
    // A reset restores starting values instead of blanking everything: the message gets its
    // placeholder and compression is switched on.
    EXPECT_EQ(Text(item::Message), "No Message.");
    EXPECT_EQ(dialog.CheckState(item::Compress), 1);
}

} // namespace
} // namespace zarn::test
