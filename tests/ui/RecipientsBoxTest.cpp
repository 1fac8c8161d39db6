// The recipients box beside "strong encryption": an identity made, keys added
// and chosen, a file encrypted to them and decoded with the identity.
#include <cstring>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "MainDialogFixture.h"
#include "codec/EncryptionFramer.h"
#include "codec/Identity.h"
#include "codec/KeyText.h"
#include "codec/Recipients.h"
#include "transfer/FileKeys.h"
#include "support/CheapKdf.h"
#include "transfer/IdentityFile.h"
#include "ui/Accessibility.h"
#include "ui/RecipientsDialog.h"

namespace zarn::test {
namespace {

// An identity as made before its header held the public key: sealed texts.
std::string IdentityWithoutKeyInHeader(const KeyPair& pair, const std::string& passphrase)
{
    // Puts the file together by hand: the header first, then what the framer appends to `out`. The
    // sealed text is the identity itself, and the header is left without the public key.
    const SecretString text = IdentityText(pair);
    const ZarnHeader header = SealedHeader(false, Encrypted);
    FileKeys keys;
    keys.passphrase = passphrase;
    SecretBytes key;
    std::vector<std::uint8_t> keyPart, out;
    // The same bytes are given to the framer and written in front of its output, so the header
    // must not change after this point.
    const auto* h = reinterpret_cast<const std::uint8_t*>(&header);
    EncryptFramer framer;
    // Fills both the file key and the part stored with the file, which Begin needs, so it has to
    // run first.
    EXPECT_EQ(MakeFileKey(keys, key, keyPart), Failure::None);
    EXPECT_TRUE(framer.Begin(key, keyPart, std::span<const std::uint8_t, HeaderSize>(h, HeaderSize), SealedMetadata {}, out));
    framer.Update(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), out);
    // End may still append to `out`, so the result is put together only afterwards.
    framer.End(out);
    return std::string(reinterpret_cast<const char*>(h), HeaderSize) + std::string(out.begin(), out.end());
}

// Adds a private identity path and recipients list to the main dialog, and WithBox to work inside
// the modal recipients box. Tests look up the widgets of the box by object name with In.
class RecipientsBox : public MainDialogFixtureOf<ZarnDialog> {
protected:
    CheapKdf cheapKdf;

    void SetUp() override
    {
        // The base class creates and activates the dialog first. Then the data folder and the
        // identity path are turned to the test directory, so the user's own recipients and
        // identity are neither read nor changed.
        MainDialogFixtureOf<ZarnDialog>::SetUp();
        ::setenv("XDG_DATA_HOME", dir.Path("data").c_str(), 1);
        // Only the path is set: neither the file nor its folders exist until a test or the box
        // makes them.
        dialog.IdentityFile = dir.Path("config/zarn/identity.zrn");
    }
    // The environment belongs to the whole process, and later tests must not be sent to this
    // test's directory.
    void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }

    QPushButton* Button() { return dialog.Window()->findChild<QPushButton*>("Recipients"); }

    // Opens the box with the button, lets `act` work in it, then closes it
    // with OK or Cancel.
    void WithBox(const std::function<void(ui::RecipientsDialog&)>& act, bool ok = true)
    {
        // The click on the button does not return while the box is open, so a timer started
        // beforehand looks for it every 10 ms. An ASSERT that fails in `act` leaves only `act`,
        // and the box is still closed.
        bool ran = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = dynamic_cast<ui::RecipientsDialog*>(QApplication::activeModalWidget());
            if (box == nullptr || ran)
                return;
            // Set before `act` runs: clicks made in `act` process events, so the timer can fire
            // again and would otherwise start `act` a second time.
            ran = true;
            act(*box);
            ok ? box->accept() : box->reject();
        });
        poll.start(10);
        QTest::mouseClick(Button(), Qt::LeftButton);
        EXPECT_TRUE(ran);
        // The closed box had the activation. The main window needs it back, since Tab sends its
        // key to the application's focus widget.
        dialog.Window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.Window()));
    }
    template <class Widget>
    static Widget* In(ui::RecipientsDialog& box, const char* name)
    {
        auto* widget = box.findChild<Widget*>(name);
        // A wrong object name is reported by name, which a bare null pointer would not tell.
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // An identity of the user's, made as before its header held the public key.
    KeyPair MakeIdentity(const std::string& passphrase)
    {
        KeyPair pair;
        EXPECT_TRUE(MakeKeyPair(pair));
        std::string error;
        // The folders have to exist before the identity can be written into them.
        EXPECT_TRUE(MakeFoldersFor(dialog.IdentityFile));
        // An empty passphrase leaves the identity unprotected. With or without one, the box can
        // show the public key of a file written this way at once; the other form comes from
        // IdentityWithoutKeyInHeader.
        EXPECT_EQ(WriteIdentity(dialog.IdentityFile, pair, passphrase, false, error), IdentityWrite::Written);
        return pair;
    }
    void PerformAndComeBack()
    {
        // The operation can show windows of its own, so the main window is activated again before
        // more keys are typed.
        Click(item::Perform);
        dialog.Window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.Window()));
    }
};

TEST_F(RecipientsBox, SitsBesideStrongEncryptionWithinTheWindow)
{
    QPushButton* button = Button();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->accessibleName(), "Recipients");
    EXPECT_TRUE(dialog.Window()->rect().contains(button->geometry()));
    QWidget* encrypt = dialog.Item(item::Encrypt);
    // Tab goes straight from the encryption check box to the button, which keeps the two together
    // for keyboard users as well.
    EXPECT_EQ(encrypt->nextInFocusChain(), button);
    // Clear of its neighbours: the box, the passphrase field and the message's label.
    for (int id : {item::Encrypt, item::Passphrase, item::MessageLabel, item::Message})
        EXPECT_FALSE(button->geometry().intersects(dialog.Item(id)->geometry())) << id;
}

TEST_F(RecipientsBox, MakesAnIdentityEncryptsToTheChosenAndDecodesWithIt)
{
    KeyPair bob;
    ASSERT_TRUE(MakeKeyPair(bob));
    // Filled inside the first box and used by the later steps, so it has to outlive the lambda.
    std::string own;
    WithBox([&](ui::RecipientsDialog& box) {
        In<QLineEdit>(box, "Passphrase of the new identity")->setText("id pass");
        In<QLineEdit>(box, "The passphrase again")->setText("id pass");
        QTest::mouseClick(In<QPushButton>(box, "Make my identity"), Qt::LeftButton);
        // The key can be read here only because the click before it made the identity and filled
        // the field.
        own = In<QLineEdit>(box, "Your public key")->text().toStdString();
        In<QLineEdit>(box, "Public key to add")->setText(QString::fromStdString(own));
        In<QLineEdit>(box, "Name of the recipient")->setText("me");
        QTest::mouseClick(In<QPushButton>(box, "Add recipient"), Qt::LeftButton);
        In<QLineEdit>(box, "Public key to add")->setText(QString::fromStdString(PublicKeyText(bob.publicKey)));
        In<QLineEdit>(box, "Name of the recipient")->setText("Bob");
        QTest::mouseClick(In<QPushButton>(box, "Add recipient"), Qt::LeftButton);
        QListWidget* list = In<QListWidget>(box, "Recipients");
        ASSERT_EQ(list->count(), 2);
        // Both recipients were ticked when they were added. Unticking the second, Bob, leaves the
        // user's own key as the only one chosen.
        list->item(1)->setCheckState(Qt::Unchecked);
    });
    ASSERT_EQ(own.substr(0, 5), "zarn1");
    struct stat st {};
    ASSERT_EQ(::stat(dialog.IdentityFile.c_str(), &st), 0);
    // The mask leaves the permission bits: only the owner may read or write the identity.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Each line is a key, a space and a name. Bob is stored although he was unticked, so the list
    // of known recipients is separate from the choice for the next file.
    EXPECT_EQ(ReadBytes(dir.Path("data/zarn/recipients.txt")),
              own + " me\n" + PublicKeyText(bob.publicKey) + " Bob\n");
    ASSERT_EQ(dialog.ChosenRecipients.size(), 1u);
    EXPECT_EQ(PublicKeyText(dialog.ChosenRecipients[0]), own);
    EXPECT_EQ(Button()->text(), "Rec&ip. (1)");

    // A key with a wrong check is refused; Cancel keeps the choice.
    WithBox(
        [&](ui::RecipientsDialog& box) {
            std::string wrong = own;
            // Changes one letter behind the five of "zarn1" to another letter, so the prefix still
            // fits and only the check can tell that the key is wrong.
            wrong[7] = wrong[7] == 'a' ? 'b' : 'a';
            In<QLineEdit>(box, "Public key to add")->setText(QString::fromStdString(wrong));
            QTest::mouseClick(In<QPushButton>(box, "Add recipient"), Qt::LeftButton);
            EXPECT_EQ(In<QListWidget>(box, "Recipients")->count(), 2);
            // An identity exists by now, so the box does not offer to make another.
            EXPECT_FALSE(In<QPushButton>(box, "Make my identity")->isEnabled());
            // Would make two recipients if the box were closed with OK; it is cancelled, and the
            // choice stays at one.
            In<QListWidget>(box, "Recipients")->item(1)->setCheckState(Qt::Checked);
        },
        false);
    EXPECT_EQ(dialog.ChosenRecipients.size(), 1u);

    const std::string original = RandomBytes(70000, 2);
    dir.Write("data.bin", original);
    // The file is decoded into a folder of its own, so the result cannot be confused with the
    // original data.bin.
    ASSERT_EQ(::mkdir(dir.Path("out").c_str(), 0700), 0);
    Type(item::SourceName, "data.bin");
    // Leaving the field makes the dialog look at the source, so the Tab belongs to choosing a
    // file.
    Tab();
    PerformAndComeBack();
    EXPECT_EQ(Text(item::Outcome), "Operation successful.");
    const std::string encoded = ReadBytes(dir.Path("data.zrn"));
    EXPECT_EQ(encoded[7], ToRecipients);
    // The original name travels sealed and must not be readable in the encoded bytes.
    EXPECT_EQ(encoded.find("data.bin"), std::string::npos);

    // Changes the current directory for the rest of the test, hence the "../" in the source name
    // and the proposed destination in "out".
    InDirectory out(dir.Path("out"));
    Click(item::Reset);
    // Reset also drops the recipients, so the decoding that follows rests on the identity and not
    // on an earlier choice.
    EXPECT_TRUE(dialog.ChosenRecipients.empty());
    Type(item::SourceName, "../data.zrn");
    Tab();
    EXPECT_EQ(Text(item::FileType), "compressed encrypted to recipients");
    EXPECT_EQ(Text(item::PassphraseLabel), "&Passphrase of your identity:");
    EXPECT_EQ(Text(item::Message), "sealed");
    Type(item::Passphrase, "id pass");
    Tab();
    // The name data.bin is known only once the passphrase has opened the identity and with it the
    // sealed texts.
    EXPECT_EQ(Text(item::DestinationName), dir.Path("out/data.bin"));
    PerformAndComeBack();
    EXPECT_EQ(Text(item::Outcome), "Operation successful.");
    EXPECT_EQ(ReadBytes(dir.Path("out/data.bin")), original);
    // Neither encoding nor decoding may have asked or reported anything in a message box.
    EXPECT_EQ(boxes.shown, std::vector<std::string> {});
    EXPECT_EQ(TempFilesLeft(), std::vector<std::string> {});
}

// The texts of an encrypted source stay sealed until the passphrase opens
// it; then the dialog's own proposal follows the sealed name, a name the user
// typed stays.
TEST_F(RecipientsBox, SealedNameReplacesOnlyTheDialogsOwnProposal)
{
    // The encoded file is made by calling Encode directly, so that the fields of the dialog are
    // tested only on the decoding side.
    dir.Write("report.txt", "the data");
    TransferRequest request;
    request.source = dir.Path("report.txt");
    request.destination = dir.Path("sent.zrn");
    request.passphrase = "pw";
    request.message = "for you";
    request.protection = Protection::Encrypt;
    (void)dialog.ProbeSource(request.source);
    // Encode is given dialog.Source, which is why the source is probed just before.
    ASSERT_EQ(dialog.Encode(request, dialog.Source), TransferOutcome::Successful);
    dialog.Window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.Window()));

    // Both rounds use the same file and start with Reset, so nothing typed or opened in the first
    // is left for the second.
    for (bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed" : "proposed");
        Click(item::Reset);
        Type(item::SourceName, "sent.zrn");
        Tab();
        // While the name is sealed, the proposal is the source name without its ending.
        EXPECT_EQ(Text(item::DestinationName), dir.Path("sent"));
        EXPECT_EQ(Text(item::Message), "sealed");
        EXPECT_NE(Text(item::EncodingDate).find("sealed"), std::string::npos);
        if (typed) {
            Type(item::DestinationName, dir.Path("mine.txt"));
            Tab();
        }
        // A wrong passphrase must leave the texts sealed, and must not keep the right one from
        // opening them afterwards.
        Type(item::Passphrase, "wrong");
        Tab();
        EXPECT_EQ(Text(item::Message), "sealed");
        Type(item::Passphrase, "pw");
        Tab();
        // The proposal "sent" gives way to the sealed name report.txt, while mine.txt stays
        // because the user typed it.
        EXPECT_EQ(Text(item::DestinationName), dir.Path(typed ? "mine.txt" : "report.txt"));
        EXPECT_EQ(Text(item::Message), "for you");
        EXPECT_EQ(Text(item::EncodingDate).find("sealed"), std::string::npos);
    }
}

// An identity without a passphrase opens the sealed texts as soon as the source is chosen.
TEST_F(RecipientsBox, UnprotectedIdentityOpensTheTextsAtOnce)
{
    KeyPair pair;
    ASSERT_TRUE(MakeKeyPair(pair));
    std::string error;
    // mkdir makes one level at a time, so the outer folder comes first.
    ASSERT_EQ(::mkdir(dir.Path("config").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(dir.Path("config/zarn").c_str(), 0700), 0);
    ASSERT_EQ(WriteIdentity(dialog.IdentityFile, pair, "", false, error), IdentityWrite::Written);
    dir.Write("report.txt", "the data");
    TransferRequest request;
    request.source = dir.Path("report.txt");
    request.destination = dir.Path("sent.zrn");
    request.message = "for you";
    // The request names a recipient and no passphrase, so the identity's key is the only way to
    // open the file.
    request.recipients = {pair.publicKey};
    (void)dialog.ProbeSource(request.source);
    ASSERT_EQ(dialog.Encode(request, dialog.Source), TransferOutcome::Successful);
    dialog.Window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.Window()));

    // No passphrase is typed in this test: leaving the source field has to be enough for the name
    // and the message to appear.
    Type(item::SourceName, "sent.zrn");
    Tab();
    EXPECT_EQ(Text(item::FileType), "compressed encrypted to recipients");
    EXPECT_EQ(Text(item::DestinationName), dir.Path("report.txt"));
    EXPECT_EQ(Text(item::Message), "for you");
}

// A costly key derivation runs off the window's thread: its timers fire and
// the progress box shows while it runs.
TEST_F(RecipientsBox, KeyDerivationLeavesTheWindowDrawn)
{
    // Makes the derivation slow enough for the window's timer to come due while it runs.
    SetWriteKdfCost({2, 65536});
    const std::string source = dir.Write("in.txt", "data");
    bool boxShown = false;
    // Nothing processes events between the return of EncryptFile and the check, so this can fire
    // only while EncryptFile keeps the window's events going. It then notes whether the progress
    // box is open.
    QTimer::singleShot(1, dialog.Window(), [&] { boxShown = dialog.ActiveProgress != nullptr; });
    const bool done = dialog.EncryptFile(source, dir.Path("out"), "pw", SealedHeader(false, Encrypted));
    // Put back straight after the call, so whatever derives a key next is not slowed down.
    SetWriteKdfCost(LeastKdfCost);
    EXPECT_TRUE(done);
    EXPECT_TRUE(boxShown);
}

// The public key shows whenever the identity tells it, and is copied as shown;
// an identity whose header does not hold it shows it after its passphrase.
TEST_F(RecipientsBox, ShowsAndCopiesTheOwnKeyOfAnExistingIdentity)
{
    // The identity has a passphrase, yet the first box shows the key without it.
    const KeyPair pair = MakeIdentity("id pass");
    const QString own = QString::fromStdString(PublicKeyText(pair.publicKey));
    WithBox([&](ui::RecipientsDialog& box) {
        EXPECT_EQ(In<QLineEdit>(box, "Your public key")->text(), own);
        QTest::mouseClick(In<QPushButton>(box, "Copy your public key"), Qt::LeftButton);
        EXPECT_EQ(QApplication::clipboard()->text(), own);
        // isVisibleTo asks whether the button is hidden within the box, whatever the state of the
        // box itself on the screen.
        EXPECT_FALSE(In<QPushButton>(box, "Unlock your public key")->isVisibleTo(&box));
    });

    // Made before the header held the key: the passphrase opens it.
    ::unlink(dialog.IdentityFile.c_str());
    // The same key pair goes back to the same path in the form without a public key in the header,
    // so the key shown after unlocking must equal the earlier one.
    dir.Write("config/zarn/identity.zrn", IdentityWithoutKeyInHeader(pair, "id pass"));
    WithBox([&](ui::RecipientsDialog& box) {
        auto* key = In<QLineEdit>(box, "Your public key");
        // The object name stays the same while the accessible name changes to fit an existing
        // identity, so the field is still found under the name for a new one.
        auto* passphrase = In<QLineEdit>(box, "Passphrase of the new identity");
        EXPECT_EQ(passphrase->accessibleName(), "Passphrase of your identity");
        auto* unlock = In<QPushButton>(box, "Unlock your public key");
        EXPECT_EQ(key->text(), "");
        // As long as the public key is unknown there is nothing to copy, and the user cannot be
        // added as a recipient.
        EXPECT_FALSE(In<QPushButton>(box, "Copy your public key")->isEnabled());
        EXPECT_FALSE(In<QCheckBox>(box, "Encrypt also to me")->isEnabled());
        ASSERT_TRUE(passphrase->isEnabled());
        EXPECT_TRUE(unlock->isVisibleTo(&box));
        // The wrong passphrase comes first: it must show no key, say why in the status line and
        // leave the field usable for the second try.
        passphrase->setText("wrong");
        QTest::mouseClick(unlock, Qt::LeftButton);
        EXPECT_EQ(key->text(), "");
        EXPECT_EQ(In<QLabel>(box, "Recipients status")->text(), "The passphrase of your identity is wrong.");
        passphrase->setText("id pass");
        QTest::mouseClick(unlock, Qt::LeftButton);
        EXPECT_EQ(key->text(), own);
        // The passphrase is cleared from the field once it has done its work.
        EXPECT_EQ(passphrase->text(), "");
        EXPECT_TRUE(In<QCheckBox>(box, "Encrypt also to me")->isEnabled());
    });
}

// With "also to me" the sender's own identity opens the file sent to others;
// unticked, it does not; Cancel keeps the earlier choice.
TEST_F(RecipientsBox, AlsoToMeLetsTheSenderOpenTheFile)
{
    // Without a passphrase on the identity, Decode below needs nothing typed to use it.
    const KeyPair own = MakeIdentity("");
    KeyPair bob;
    ASSERT_TRUE(MakeKeyPair(bob));
    WithBox([&](ui::RecipientsDialog& box) {
        // With an identity present the box is ticked from the start, so leaving it alone means
        // "also to me".
        EXPECT_TRUE(In<QCheckBox>(box, "Encrypt also to me")->isChecked());
        In<QLineEdit>(box, "Public key to add")->setText(QString::fromStdString(PublicKeyText(bob.publicKey)));
        QTest::mouseClick(In<QPushButton>(box, "Add recipient"), Qt::LeftButton);
    });
    // The added recipients come first and the user's own key last; the button counts both.
    EXPECT_EQ(dialog.ChosenRecipients, (std::vector<PublicKey> {bob.publicKey, own.publicKey}));
    EXPECT_EQ(Button()->text(), "Rec&ip. (2)");
    WithBox([&](ui::RecipientsDialog& box) { In<QCheckBox>(box, "Encrypt also to me")->setChecked(false); }, false);
    EXPECT_EQ(dialog.ChosenRecipients, (std::vector<PublicKey> {bob.publicKey, own.publicKey}));

    dir.Write("data.bin", "for Bob and me");
    // The first round uses the choice made above, the second unticks "also to me" and confirms
    // with OK. The file and the identity stay the same, so only the recipients can make the
    // difference.
    for (bool alsoToMe : {true, false}) {
        SCOPED_TRACE(alsoToMe ? "also to me" : "to Bob only");
        if (!alsoToMe) {
            WithBox([&](ui::RecipientsDialog& box) { In<QCheckBox>(box, "Encrypt also to me")->setChecked(false); });
            EXPECT_EQ(dialog.ChosenRecipients, std::vector<PublicKey> {bob.publicKey});
        }
        ::unlink(dir.Path("data.zrn").c_str());
        // The data.zrn of the round before has been removed, so this round writes its file afresh
        // and is not stopped by an existing one.
        Type(item::SourceName, "data.bin");
        Tab();
        PerformAndComeBack();
        ASSERT_EQ(Text(item::Outcome), "Operation successful.");
        TransferRequest request;
        request.source = dir.Path("data.zrn");
        request.destination = dir.Path("back.bin");
        ::unlink(request.destination.c_str());
        (void)dialog.ProbeSource(request.source);
        // Bob's private key is never written to an identity file, so a file sent to him alone
        // cannot be opened here.
        EXPECT_EQ(dialog.Decode(request, dialog.Source),
                  alsoToMe ? TransferOutcome::Successful : TransferOutcome::Failed);
        // Any back.bin was removed before decoding, so the empty text shows that the failed
        // attempt left no data and is not hidden by the result of the first round.
        EXPECT_EQ(ReadBytes(request.destination), alsoToMe ? "for Bob and me" : "");
        dialog.Window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.Window()));
    }
}

// The main dialog says in words what the passphrase is for and whom the file
// goes to; the label's mnemonic keeps focusing the field.
TEST_F(RecipientsBox, PassphraseLabelAndRecipientsAreSaidInWords)
{
    const KeyPair own = MakeIdentity("");
    KeyPair bob;
    ASSERT_TRUE(MakeKeyPair(bob));
    dir.Write("data.bin", "data");
    Type(item::SourceName, "data.bin");
    Tab();
    EXPECT_EQ(Text(item::PassphraseLabel), "Scramble with &Passphrase:");
    // Clicked twice to see the label change and change back, which also leaves the check box as it
    // was.
    Click(item::Encrypt);
    EXPECT_EQ(Text(item::PassphraseLabel), "Encrypt with &Passphrase:");
    Click(item::Encrypt);
    EXPECT_EQ(Text(item::PassphraseLabel), "Scramble with &Passphrase:");

    std::vector<std::string> announced;
    // The listener keeps only name changes of the one line that tells the recipients. It refers to
    // `announced`, so the earlier listener is put back as soon as the box has closed.
    auto previous = ui::ListenToAccessibility([&](QAccessibleEvent& event) {
        if (event.object() == dialog.Item(item::EncodingDate) && event.type() == QAccessible::NameChanged)
            announced.push_back(dialog.ItemText(item::EncodingDate));
    });
    WithBox([&](ui::RecipientsDialog& box) {
        In<QLineEdit>(box, "Public key to add")->setText(QString::fromStdString(PublicKeyText(bob.publicKey)));
        QTest::mouseClick(In<QPushButton>(box, "Add recipient"), Qt::LeftButton);
    });
    ui::ListenToAccessibility(std::move(previous));
    EXPECT_EQ(Text(item::PassphraseLabel), "&Passphrase not used (recipients):");
    // Only Bob was added. The second recipient is the user, whose identity has "also to me" ticked
    // by default.
    EXPECT_EQ(Text(item::EncodingDate), "The file goes to 2 recipients.");
    // Exactly one announcement: a screen reader must not hear the same sentence twice.
    EXPECT_EQ(announced, std::vector<std::string> {"The file goes to 2 recipients."});
    EXPECT_EQ(Button()->accessibleDescription(), "The file goes to 2 recipients.");
    // No second passphrase is asked for a passphrase that is not used.
    Type(item::Passphrase, "unused");
    Click(item::Encrypt);
    PerformAndComeBack();
    EXPECT_EQ(Text(item::Outcome), "Operation successful.");
    // A passphrase was typed and the file was still encoded without a question.
    EXPECT_EQ(boxes.shown, std::vector<std::string> {});

    // Decoding a file to recipients, Alt+P still reaches the passphrase.
    Type(item::SourceName, "data.zrn");
    Tab();
    EXPECT_EQ(Text(item::PassphraseLabel), "&Passphrase of your identity:");
    // The line speaks about the file in the source field, and for an encoded one the recipients
    // chosen earlier no longer belong there.
    EXPECT_EQ(Text(item::EncodingDate).find("recipient"), std::string::npos);
    // Moves the focus away from the passphrase first, or Alt+P would prove nothing.
    Focus(item::Message);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), dialog.Item(item::Passphrase));
    Click(item::Reset);
    EXPECT_EQ(Text(item::EncodingDate), "");
    EXPECT_EQ(Button()->accessibleDescription(), "");
}

// Each label's mnemonic focuses its field and types nothing.
TEST_F(RecipientsBox, LabelMnemonicsFocusTheirFields)
{
    WithBox([&](ui::RecipientsDialog& box) {
        box.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
        auto* key = In<QLineEdit>(box, "Public key to add");
        key->setFocus();
        // The order makes each press move the focus: from the key to the name, back to the key,
        // then on to the two passphrase fields.
        for (auto [letter, field] : {std::pair {Qt::Key_N, "Name of the recipient"},
                                     std::pair {Qt::Key_K, "Public key to add"},
                                     std::pair {Qt::Key_P, "Passphrase of the new identity"},
                                     std::pair {Qt::Key_G, "The passphrase again"}}) {
            SCOPED_TRACE(field);
            // A window shown before may still take the activation on a loaded machine.
            if (!box.isActiveWindow()) {
                box.activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
            }
            // Sent to whatever has the focus now, as a keyboard would, so the mnemonic also has to
            // work from inside an edit field.
            QTest::keyClick(box.focusWidget(), letter, Qt::AltModifier);
            EXPECT_EQ(box.focusWidget(), In<QLineEdit>(box, field));
        }
        // Both fields had the focus when an Alt key was pressed, so a letter that slipped through
        // would show here.
        EXPECT_EQ(key->text(), "");
        EXPECT_EQ(In<QLineEdit>(box, "Name of the recipient")->text(), "");
        for (QLabel* label : box.findChildren<QLabel*>()) {
            if (label->text().contains(QLatin1Char('&'))) {
                // A QLabel acts on its mnemonic only when it has a buddy; without one the
                // ampersand would just be shown.
                EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
            }
        }
    });
}

// Another identity chosen in the box decodes files encrypted to it; Cancel keeps the old one.
TEST_F(RecipientsBox, AnotherIdentityCanBeChosen)
{
    // The file is never created: only the path the dialog ends up with is compared.
    const std::string other = dir.Path("other.zrn");
    // One answer for each of the two boxes. With a single one the second file box would be
    // cancelled and the identity could not change.
    fileBoxes.answers = {other, other};
    WithBox([&](ui::RecipientsDialog& box) {
        QTest::mouseClick(In<QPushButton>(box, "Choose identity"), Qt::LeftButton);
    }, false);
    // The file had been picked inside the box, yet the dialog takes it over only on OK.
    EXPECT_EQ(dialog.IdentityFile, dir.Path("config/zarn/identity.zrn"));
    WithBox([&](ui::RecipientsDialog& box) {
        QTest::mouseClick(In<QPushButton>(box, "Choose identity"), Qt::LeftButton);
    });
    EXPECT_EQ(dialog.IdentityFile, other);
    EXPECT_EQ(fileBoxes.shown, (std::vector<std::string> {"Open Identity", "Open Identity"}));
}

// A protected identity's header shows its public key: the box shows it
// without asking for the passphrase.
TEST_F(RecipientsBox, AProtectedIdentityShowsItsKeyWithoutThePassphrase)
{
    KeyPair pair;
    ASSERT_TRUE(MakeKeyPair(pair));
    ASSERT_TRUE(MakeFoldersFor(dialog.IdentityFile));
    std::string error;
    ASSERT_EQ(WriteIdentity(dialog.IdentityFile, pair, "guarded", false, error), IdentityWrite::Written) << error;
    std::string shown;
    WithBox([&](ui::RecipientsDialog& box) {
        // Read before any passphrase is typed, so the key can have come only from the readable
        // part of the file.
        shown = In<QLineEdit>(box, "Your public key")->text().toStdString();
    });
    EXPECT_EQ(shown, PublicKeyText(pair.publicKey));
}

} // namespace
} // namespace zarn::test
