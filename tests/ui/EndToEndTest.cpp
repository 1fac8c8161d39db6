/*
 * Drives the main dialog with typing and clicks, then checks what the user would see and what is
 * left on disk. The fixture supplies the dialog, a scratch directory and the recorded message
 * boxes that the tests read. One test makes an encode fail on its destination name; the other
 * encodes a file and decodes the result in the same dialog.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "MainDialogFixture.h"

namespace zarn::test {
namespace {

class EndToEnd : public MainDialogFixtureOf<ZarnDialog> {
protected:
    // Performs; the offscreen platform activates every window it shows, so the
    // dialog is made active again afterwards, as the desktop does.
    void PerformAndComeBack()
    {
        Click(item::Perform);
        dialog.Window()->activateWindow();
        // ASSERT_TRUE returns from this helper alone, so the helper has to be void and the test
        // body goes on after a failure here.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.Window()));
    }
};

TEST_F(EndToEnd, AFailureTheSystemGaveAReasonForSaysWhy)
{
    dir.Write("data.bin", TextBytes(5000));
    Type(item::SourceName, "data.bin");
    Tab();
    // A name of 300 bytes is over the 255 that Linux file systems commonly allow, so creating the
    // file fails with a reason from the system.
    const std::string destination = dir.Path(std::string(300, 'n'));
    Type(item::DestinationName, destination);
    Tab();
    PerformAndComeBack();
    EXPECT_EQ(boxes.shown, std::vector<std::string> {"0x10 Operation failed.|Error creating file " + destination +
                                                     ". File name too long."});
    EXPECT_EQ(TempFilesLeft(), std::vector<std::string> {});
}

TEST_F(EndToEnd, EncodesWithEveryOptionAndDecodesBackThroughTheDialog)
{
    const std::string original = TextBytes(70000) + RandomBytes(5000);
    dir.Write("data.bin", original);
    ASSERT_EQ(::mkdir(dir.Path("out").c_str(), 0700), 0);

    Type(item::SourceName, "data.bin");
    Tab();
    ASSERT_EQ(Text(item::DestinationName), dir.Path("data.zrn"));
    Type(item::Passphrase, "pass word");
    Type(item::Message, "hello there");
    Click(item::Uuencode);
    ASSERT_EQ(dialog.CheckState(item::Uuencode), 1);
    ASSERT_EQ(dialog.CheckState(item::Compress), 1);
    PerformAndComeBack();

    EXPECT_EQ(Text(item::Outcome), "Operation successful.");
    const std::string encoded = ReadBytes(dir.Path("data.zrn"));
    EXPECT_EQ(encoded.rfind("begin 644 data.zrn\r\n", 0), 0u);
    EXPECT_EQ(Text(item::DestinationSize), std::to_string(encoded.size()));
    EXPECT_TRUE(Enabled(item::KillDestination));

    // Decoding from inside out makes out/data.bin the suggested destination, so the original
    // data.bin stays in place for the comparison.
    InDirectory out(dir.Path("out"));
    Type(item::SourceName, "../data.zrn");
    Tab();
    EXPECT_EQ(Text(item::FileType), "compressed scrambled uuencoded");
    EXPECT_EQ(Text(item::Message), "hello there");
    ASSERT_EQ(Text(item::DestinationName), dir.Path("out/data.bin"));
    // The passphrase is still in its field from the encoding, so it isn't typed again.
    ASSERT_EQ(Text(item::Passphrase), "pass word");
    PerformAndComeBack();

    EXPECT_EQ(Text(item::Outcome), "Operation successful.");
    EXPECT_TRUE(ReadBytes(dir.Path("out/data.bin")) == original);
    EXPECT_EQ(ReadBytes(dir.Path("data.bin")), original);
    EXPECT_EQ(boxes.shown, std::vector<std::string> {});
    EXPECT_EQ(TempFilesLeft(), std::vector<std::string> {});
    EXPECT_EQ(dialog.ActiveProgress, nullptr);
}

} // namespace
} // namespace zarn::test
