// The main dialog's "strong encryption" box and the passphrase field it governs.
#include <cctype>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <QLineEdit>
#include <QTest>

#include "MainDialogFixture.h"
#include "codec/Encryption.h"
#include "support/CheapKdf.h"
#include "ui/DialogTemplate.h"

namespace zarn::test {
namespace {

class EncryptionBox : public MainDialogFixtureOf<ZarnDialog> {
protected:
    CheapKdf cheapKdf;

    // What the passphrase field keeps of a long insertion.
    std::size_t PassphraseTakes()
    {
        auto* edit = static_cast<QLineEdit*>(dialog.Item(item::Passphrase));
        edit->clear();
        Focus(item::Passphrase);
        edit->insert(QString(1100, 'k'));
        return Text(item::Passphrase).size();
    }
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
    EXPECT_EQ(PassphraseTakes(), 30u);
}

TEST_F(EncryptionBox, PassphraseFieldTakesMoreWhileTicked)
{
    EXPECT_EQ(PassphraseTakes(), 30u);
    Click(item::Encrypt);
    EXPECT_EQ(PassphraseTakes(), 1024u);
    // Unticked again, the field holds no more than the scrambler's passphrase.
    Click(item::Encrypt);
    EXPECT_EQ(Text(item::Passphrase), std::string(30, 'k'));
    EXPECT_EQ(PassphraseTakes(), 30u);
}

TEST_F(EncryptionBox, MnemonicClashesWithNoOtherControl)
{
    const ui::DialogTemplate& t = ui::FindTemplate("ZARN");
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
    ASSERT_EQ(::mkdir(dir.Path("out").c_str(), 0700), 0);
    const std::string passphrase(200, 'p');

    Type(item::SourceName, "data.bin");
    Tab();
    Click(item::Encrypt);
    Type(item::Passphrase, passphrase);
    ASSERT_EQ(Text(item::Passphrase), passphrase);
    PerformAndComeBack();
    EXPECT_EQ(Text(item::Outcome), "Operation successful.");
    EXPECT_EQ(ReadBytes(dir.Path("data.zrn"))[7], Encrypted);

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
    EXPECT_TRUE(ReadBytes(dir.Path("out/data.bin")) == original);
    EXPECT_EQ(boxes.shown, std::vector<std::string> {});
    EXPECT_EQ(TempFilesLeft(), std::vector<std::string> {});

    // A plain source again: encoding, the box is back and the field is short.
    Type(item::SourceName, "../data.bin");
    Tab();
    EXPECT_TRUE(Enabled(item::Encrypt));
    EXPECT_EQ(PassphraseTakes(), 30u);
}

} // namespace
} // namespace zarn::test
