// The main dialog's "strong encryption" box and the passphrase field it governs.
#include <cctype>
#include <optional>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <QInputDialog>
#include <QLineEdit>
#include <QTest>

#include "MainDialogFixture.h"
#include "codec/Encryption.h"
#include "support/CheapKdf.h"
#include "ui/DialogTemplate.h"
#include "ui/PassphraseBox.h"

namespace zarn::test {
namespace {

// The main dialog with help for filling the passphrase field and for pressing Perform. Each test
// gets a new dialog, so ticks and texts do not carry over.
class EncryptionBox : public MainDialogFixtureOf<ZarnDialog> {
protected:
    // Built after the dialog in the base class and destroyed before it, so it is there for the
    // whole test body, including each encryption that Perform starts.
    CheapKdf cheapKdf;

    // What the passphrase field keeps of a long insertion.
    std::size_t PassphraseTakes()
    {
        auto* edit = static_cast<QLineEdit*>(dialog.Item(item::Passphrase));
        edit->clear();
        Focus(item::Passphrase);
        // Inserted in one go, like pasted text, and longer than the limit of 1024, so what remains
        // is the limit itself. 'k' takes one byte, so bytes and characters agree.
        edit->insert(QString(1100, 'k'));
        return Text(item::Passphrase).size();
    }
    // Perform may bring up other windows that take the activation. Waiting for the dialog to be
    // active again lets the typing that follows reach its fields.
    void PerformAndComeBack()
    {
        Click(item::Perform);
        dialog.Window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.Window()));
    }
};

TEST_F(EncryptionBox, IsUntickedAtStartAndAfterReset)
{
    EXPECT_EQ(dialog.CheckState(item::Encrypt), 0);
    EXPECT_TRUE(Enabled(item::Encrypt));
    Click(item::Encrypt);
    EXPECT_EQ(dialog.CheckState(item::Encrypt), 1);
    Click(item::Reset);
    EXPECT_EQ(dialog.CheckState(item::Encrypt), 0);
    EXPECT_EQ(PassphraseTakes(), 1024u);
}

TEST_F(EncryptionBox, PassphraseFieldTakes1024BytesWhateverIsTicked)
{
    EXPECT_EQ(PassphraseTakes(), 1024u);
    Click(item::Encrypt);
    EXPECT_EQ(PassphraseTakes(), 1024u);
    // Unticking cuts nothing.
    Click(item::Encrypt);
    // The field still holds what the last PassphraseTakes left in it, since the click on the box
    // does not touch the text.
    EXPECT_EQ(Text(item::Passphrase), std::string(1024, 'k'));
}

TEST_F(EncryptionBox, EncryptsOnlyWhenThePassphraseIsTypedTheSameTwice)
{
    const std::string again = "again Confirm passphrase|Please type the passphrase again:";
    const std::string differ = "0x10 Oops!|The two passphrases differ. Please type the passphrase again.";
    // An empty secondTyping means the box is cancelled: no answer is queued for it. The near
    // misses differ in the last letter or lack it, so comparing only the start or only the length
    // would let one of them pass.
    struct Case {
        const char* name;
        std::optional<std::string> secondTyping;
        std::vector<std::string> shown;
    } cases[] = {
        {"Cancelled", std::nullopt, {again}},
        {"Different", std::string("secret passphrasf"), {again, differ}},
        {"OneByteShort", std::string("secret passphras"), {again, differ}},
        {"Same", std::string("secret passphrase"), {again}},
    };
    dir.Write("data.bin", TextBytes(5000));
    // "Same" has to stay last. It alone writes data.zrn, and the cases before it check that the
    // file does not exist.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.shown.clear();
        if (c.secondTyping)
            boxes.passphrases.push_back(*c.secondTyping);
        // Reset unticks the box, so the click below always ticks it. Without it each second case
        // would run with encryption off.
        Click(item::Reset);
        Type(item::SourceName, "data.bin");
        Tab();
        Click(item::Encrypt);
        Type(item::Passphrase, "secret passphrase");
        PerformAndComeBack();
        EXPECT_EQ(boxes.shown, c.shown);
        const bool same = c.secondTyping && *c.secondTyping == "secret passphrase";
        EXPECT_EQ(Exists(dir.Path("data.zrn")), same);
        // The passphrase stays in the field whether the run was cancelled, refused or successful,
        // so it need not be typed again.
        EXPECT_EQ(Text(item::Passphrase), "secret passphrase");
    }
    // The byte at index 7 of the header tells how the contents are protected; here it must be
    // Encrypted and not Scrambled.
    EXPECT_EQ(ReadBytes(dir.Path("data.zrn"))[7], Encrypted);
}

TEST_F(EncryptionBox, TheSecondTypingIsMasked)
{
    // Takes out the fixture's scripted answers so that the real input box appears. The routine
    // returned here is put back below.
    ui::PassphraseBoxRoutine scripted = ui::SetPassphraseBoxRoutine({});
    QLineEdit::EchoMode mode = QLineEdit::Normal;
    // The call below blocks while the box is open, so this looks for the visible box, reads its
    // echo mode and accepts it. mode starts as Normal, so it can become Password only by being
    // read from the box.
    WhenRunning([&mode] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QInputDialog*>(widget); box && box->isVisible()) {
                mode = box->textEchoMode();
                box->setTextValue(QString::fromUtf8("s\xc3\xa9" "cret"));
                box->accept();
            }
    });
    const auto typed = ui::AskPassphraseAgain(dialog.Window(), "Please type the passphrase again:", "Confirm");
    ui::SetPassphraseBoxRoutine(std::move(scripted));
    EXPECT_EQ(mode, QLineEdit::Password);
    EXPECT_EQ(typed, std::optional<std::string>("s\xc3\xa9" "cret"));
}

// 41 bytes are over the limit of 30 for scrambling: a message appears, no file is written and the
// field keeps the text. Exactly 30 bytes pass.
TEST_F(EncryptionBox, ALongScramblingPassphraseIsRefusedNotCut)
{
    dir.Write("data.bin", TextBytes(5000));
    Type(item::SourceName, "data.bin");
    Tab();
    const std::string longPassphrase(41, 'q');
    Type(item::Passphrase, longPassphrase);
    PerformAndComeBack();
    EXPECT_EQ(boxes.shown, std::vector<std::string> {"0x10 Oops!|A passphrase for scrambling holds at most 30 "
                                                     "bytes. Please shorten it, or tick strong encryption."});
    EXPECT_FALSE(Exists(dir.Path("data.zrn")));
    EXPECT_EQ(Text(item::Passphrase), longPassphrase);

    boxes.shown.clear();
    Type(item::Passphrase, std::string(30, 'q'));
    PerformAndComeBack();
    // No box at all, so scrambling does not ask for the passphrase a second time.
    EXPECT_EQ(boxes.shown, std::vector<std::string> {});
    EXPECT_EQ(ReadBytes(dir.Path("data.zrn"))[7], Scrambled);
}

TEST_F(EncryptionBox, MnemonicClashesWithNoOtherControl)
{
    const ui::DialogTemplate& t = ui::FindTemplate("ZARN");
    // Gives the lower-case letter after the first '&', or '\0' if there is none; "strong
    // encr&yption" gives 'y'. The cast to unsigned char is needed because tolower is undefined for
    // negative values.
    auto mnemonic = [](const std::string& text) {
        const auto at = text.find('&');
        return at == std::string::npos || at + 1 >= text.size()
                   ? '\0'
                   : static_cast<char>(std::tolower(static_cast<unsigned char>(text[at + 1])));
    };
    char own = '\0';
    for (const auto& control : t.controls)
        if (control.id == item::Encrypt)
            own = mnemonic(control.text);
    // Controls without a mnemonic give '\0' too, so without this check a missing one would clash
    // with all of them.
    ASSERT_NE(own, '\0');
    for (const auto& control : t.controls) {
        if (control.id != item::Encrypt) {
            EXPECT_NE(mnemonic(control.text), own) << control.text;
        }
    }
}

TEST_F(EncryptionBox, EncryptsAndDecodesBackThroughTheDialog)
{
    const std::string original = TextBytes(70000) + RandomBytes(70000);
    dir.Write("data.bin", original);
    // Decoding proposes the stored name in the current directory. A directory of its own keeps the
    // decoded data.bin apart from the source of the same name.
    ASSERT_EQ(::mkdir(dir.Path("out").c_str(), 0700), 0);
    // Far over the 30 bytes allowed for scrambling, so the round trip also shows that encryption
    // takes a long passphrase.
    const std::string passphrase(200, 'p');

    Type(item::SourceName, "data.bin");
    Tab();
    Click(item::Encrypt);
    Type(item::Passphrase, passphrase);
    ASSERT_EQ(Text(item::Passphrase), passphrase);
    boxes.passphrases.push_back(passphrase);
    PerformAndComeBack();
    EXPECT_EQ(Text(item::Outcome), "Operation successful.");
    EXPECT_EQ(ReadBytes(dir.Path("data.zrn"))[7], Encrypted);
    EXPECT_EQ(boxes.shown, std::vector<std::string> {"again Confirm passphrase|Please type the passphrase again:"});
    boxes.shown.clear();

    // The encrypted source: decoding, so the box is off, and the field takes the long passphrase.
    InDirectory out(dir.Path("out"));
    Click(item::Reset);
    Type(item::SourceName, "../data.zrn");
    Tab();
    EXPECT_EQ(Text(item::FileType), "compressed encrypted");
    EXPECT_FALSE(Enabled(item::Encrypt));
    EXPECT_EQ(dialog.CheckState(item::Encrypt), 0);
    Type(item::Passphrase, passphrase);
    ASSERT_EQ(Text(item::Passphrase), passphrase);
    PerformAndComeBack();
    EXPECT_EQ(Text(item::Outcome), "Operation successful.");
    // Compared inside EXPECT_TRUE so that a failure does not print 140000 bytes of data.
    EXPECT_TRUE(ReadBytes(dir.Path("out/data.bin")) == original);
    // Decoding did not ask for the passphrase again; that happens only when encrypting.
    EXPECT_EQ(boxes.shown, std::vector<std::string> {});
    EXPECT_EQ(TempFilesLeft(), std::vector<std::string> {});

    // A plain source again: encoding, the box is back.
    Type(item::SourceName, "../data.bin");
    Tab();
    EXPECT_TRUE(Enabled(item::Encrypt));
}

} // namespace
} // namespace zarn::test
