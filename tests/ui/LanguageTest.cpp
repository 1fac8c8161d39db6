// The programs in the user's language: German where the locale asks for it,
// English under C, and every translated text within its control.

#include <array>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include "UiTestSupport.h"
#include "app/DialogItems.h"
#include "codec/KeyText.h"
#include "codec/Recipients.h"
#include "transfer/StringTable.h"
#include "platform/Translation.h"
#include "support/InLanguage.h"
#include "support/TestFiles.h"
#include "ui/AboutDialog.h"
#include "ui/CommandLine.h"
#include "ui/ControlWidgets.h"
#include "ui/Dialog.h"
#include "ui/DialogUnits.h"
#include "ui/FileBoxes.h"
#include "ui/PassphraseBox.h"
#include "ui/QuickInfoDialog.h"
#include "ui/RecipientsDialog.h"
#include "ui/ZarnDialog.h"
#include "transfer/DialogTexts.h"

namespace zarn::test {
namespace {

// The version the build gives: "2.0.0" from "zarn 2.0.0\n".
std::string BuildVersion()
{
    const std::string text = ui::StartVersionText();
    // Drops the five characters of "zarn " and the final newline: the 11 characters of "zarn
    // 2.0.0\n" give substr(5, 5), which is "2.0.0".
    return text.substr(5, text.size() - 6);
}

// A text without a translation comes back unchanged, so a difference proves that the catalogue was
// found. The answer means something only while German is the chosen language.
bool GermanIsThere() { return std::string(platform::Translate("Operation successful.")) != "Operation successful."; }

// GTEST_SKIP returns from the enclosing function, so this belongs in the test body itself, after
// the InLanguage that selects German.
#define SKIP_WITHOUT_GERMAN()                                                   \
    if (!GermanIsThere())                                                       \
    GTEST_SKIP() << "no German catalogue in the build tree"

TEST(Language, GermanLocaleGivesGermanTextsAndFilesStayTheSame)
{
    InLanguage german("de");
    SKIP_WITHOUT_GERMAN();
    EXPECT_EQ(platform::UserLanguage(), "de");
    EXPECT_EQ(StringText(2010), "Vorgang erfolgreich.");
    EXPECT_EQ(StringText(2016), "Vorgang abgebrochen.");
    EXPECT_EQ(StringText(1007), "Fehler beim Lesen von %s.");
    // The signature written into uuencoded files is the same in every language.
    EXPECT_EQ(StringText(2013), "encoded by ZARN");
    EXPECT_EQ(std::string(platform::Translate("")), "");
    // GermanIsThere relies on this: an unknown text is handed back as it is.
    EXPECT_EQ(std::string(platform::Translate("no such text")), "no such text");
}

TEST(Language, TheDialogSpeaksGerman)
{
    InLanguage german("de");
    SKIP_WITHOUT_GERMAN();
    ScriptedBoxes boxes;
    TestDir dir;
    InDirectory cwd {dir.Root()};
    ZarnDialog dialog;
    dialog.Create();
    EXPECT_EQ(dialog.Window()->windowTitle().toStdString(), "Zarn");
    EXPECT_EQ(dialog.ItemText(item::Perform), "&>>>");
    EXPECT_EQ(dialog.ItemText(item::Encrypt), "starke &Verschlüsselung");
    EXPECT_EQ(dialog.ItemText(item::PassphraseLabel), "Verwürfeln mit &Passphrase:");
    EXPECT_EQ(dialog.Item(item::SourceName)->accessibleName().toStdString(), "Name der Quelldatei");
    // No source name has been typed, so Perform stops with a message box, whose text is checked
    // next.
    dialog.Perform();
    ASSERT_EQ(boxes.shown.size(), 1u);
    // A recorded box starts with its flags, as in "0x10 Caption|Text"; cutting after the first
    // space leaves caption and text.
    EXPECT_EQ(boxes.shown[0].substr(boxes.shown[0].find(' ') + 1),
              "Hoppla!|Bitte eine Quelldatei angeben oder Daten aus der Zwischenablage holen.");
    AboutDialog about(&dialog);
    about.Create();
    EXPECT_EQ(about.GetItemText(AboutDialog::VersionItem), "ZARN  Version " + BuildVersion());
}

TEST(Language, AboutShowsTheVersionOfTheBuild)
{
    EXPECT_EQ(platform::UserLanguage(), "");
    AboutDialog about(nullptr);
    about.Create();
    // Differs from the German text by one letter, "version" against "Version", so the comparison
    // has to be exact.
    EXPECT_EQ(about.GetItemText(AboutDialog::VersionItem), "ZARN  version " + BuildVersion());
}

// The text with its mnemonic marks removed, as it is drawn.
QString Shown(QString text) { return text.remove(QLatin1Char('&')); }

// The pixels a push button's text needs, with its margins.
int ButtonNeed(const QPushButton& button)
{
    // A bold button keeps a character's margin on either side; a plain one its frame and margin.
    const QFontMetrics metrics(button.font());
    // With an average character 7 pixels wide, a bold button needs 14 pixels beyond its text.
    const int margin = button.font().bold()
                           ? 2 * metrics.averageCharWidth()
                           : button.style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &button) +
                                 2 * button.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button);
    return metrics.horizontalAdvance(Shown(button.text())) + margin;
}

// Where a control's text overflows the control at the template's size, in its font; "" when it fits.
std::string Overflow(const ui::Dialog& dialog, std::size_t index)
{
    // Template controls and created widgets share their order, so `index` must be below the size
    // of both.
    const ui::ControlTemplate& control = dialog.Template().controls[index];
    QWidget* widget = dialog.Items()[index];
    // The room is taken from the template and not from the widget, so a widget that grew to hold
    // its text is still reported.
    const QRect place = ui::UnitsToPixels(dialog.Units(), control.x, control.y, control.width, control.height);
    // Equal need and room count as fitting. A need of 90 in a room of 80 gives the text followed
    // by "needs 90 of 80 pixels".
    auto report = [&](const QString& text, int need, int room) {
        return need <= room ? std::string()
                            : "\"" + text.toStdString() + "\" needs " + std::to_string(need) + " of " +
                                  std::to_string(room) + " pixels";
    };
    if (auto* label = qobject_cast<QLabel*>(widget); label && ui::KindOf(control) == ui::ControlKind::Text) {
        const QFontMetrics metrics(label->font());
        // With this style bit an ampersand is drawn as an ordinary character, so it has to be
        // measured too.
        const QString text = (control.style & 0x80) ? label->text() : Shown(label->text());  // SS_NOPREFIX
        // A label too low for two lines can't wrap, so its width decides. With a line spacing of
        // 15, a height of 29 is measured as one line and a height of 30 as wrapped text.
        if (place.height() < 2 * metrics.lineSpacing())
            return report(text, metrics.horizontalAdvance(text), place.width());
        // The height of 10000 is only a generous bound: the width forces the wrapping, and the
        // resulting height is what has to fit.
        const QRect needed = metrics.boundingRect(QRect(0, 0, place.width(), 10000), Qt::TextWordWrap, text);
        return report(text, needed.height(), place.height());
    }
    if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        const QFontMetrics metrics(box->font());
        // The square and the gap beside it take width from the text, so both are added to the
        // need.
        const int indicator = box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
                              box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
        return report(box->text(), indicator + metrics.horizontalAdvance(Shown(box->text())), place.width());
    }
    if (auto* button = qobject_cast<QPushButton*>(widget))
        return report(button->text(), ButtonNeed(*button), place.width());
    // Other kinds of control, such as edit fields and icons, aren't measured and count as fitting.
    return "";
}

// The size of the labels' text, which the dialog shrinks when a label would not fit.
qreal LabelTextSize(const ui::Dialog& dialog)
{
    // The first text control stands for the rest, and 0 means that the template has none.
    for (std::size_t i = 0; i < dialog.Items().size(); ++i)
        if (ui::KindOf(dialog.Template().controls[i]) == ui::ControlKind::Text)
            return dialog.Items()[i]->font().pointSizeF();
    return 0;
}

TEST(Language, EveryTextFitsItsControlInEachLanguage)
{
    // Filled on the English pass and read on the German one, so "en" has to come first in the list
    // below.
    std::map<std::string, qreal> englishSize;
    for (const char* language : {"en", "de"}) {
        InLanguage chosen(language);
        // Leaves out the German pass alone; the English checks count even without a catalogue.
        if (std::string(language) == "de" && !GermanIsThere())
            continue;
        for (const char* name : {"ZARN", "QUICK", "ABOUT", "PROGRESS"}) {
            SCOPED_TRACE(std::string(language) + " " + name);
            ui::Dialog dialog(nullptr, name);
            ASSERT_TRUE(dialog.Create());
            for (std::size_t i = 0; i < dialog.Items().size(); ++i)
                EXPECT_EQ(Overflow(dialog, i), "") << "control " << i + 1;
            // Fitting is not bought by smaller text than English has.
            if (englishSize.count(name))
                EXPECT_GE(LabelTextSize(dialog), englishSize[name]);
            else
                englishSize[name] = LabelTextSize(dialog);
        }
    }
}

// The mnemonic letters that two of `texts` share, lower case; "" when each is its own.
std::string SharedMnemonics(const std::vector<QString>& texts)
{
    // Letters are compared in lower case, so "&Key" and "&kopieren" clash and give "k". A letter
    // used by three texts is reported twice.
    std::set<QChar> seen;
    std::string shared;
    // A doubled ampersand stands for a literal one, so the search goes on two characters later: in
    // "a && &b" it passes the pair at 2 and finds the mnemonic b. An ampersand at the very end
    // marks nothing.
    for (const QString& text : texts)
        for (qsizetype at = text.indexOf(QLatin1Char('&')); at >= 0 && at + 1 < text.size();
             at = text.indexOf(QLatin1Char('&'), at + 2))
            if (text[at + 1] != QLatin1Char('&')) {
                // insert reports false in `second` when the letter was there already, which is
                // what makes it shared.
                if (!seen.insert(text[at + 1].toLower()).second)
                    shared += QString(text[at + 1].toLower()).toStdString();
                // Only the first mnemonic of a text counts, so a text can't clash with itself.
                break;
            }
    return shared;
}

// The texts the widgets under `parent` show: labels and buttons, none empty.
std::vector<QString> ShownTexts(const QWidget& parent)
{
    std::vector<QString> texts;
    // findChildren goes through all levels and doesn't ask for visibility, so hidden labels and
    // buttons are included. Check boxes come in as QAbstractButton.
    for (QWidget* widget : parent.findChildren<QWidget*>()) {
        QString text;
        if (auto* label = qobject_cast<QLabel*>(widget))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            text = button->text();
        if (!text.isEmpty())
            texts.push_back(text);
    }
    return texts;
}

std::string Utf8(const QString& text) { return text.toStdString(); }

// In both languages the table's rows line up: a row's cells share its top,
// each cell holds its wrapped text, each row begins below the one above and
// the last ends within the table's frame.
TEST(Language, QuickInfosTableLinesUpInEitherLanguage)
{
    for (const char* language : {"en", "de"}) {
        SCOPED_TRACE(language);
        InLanguage shown(language);
        if (std::string(language) == "de" && !GermanIsThere())
            continue;
        QuickInfoDialog info(nullptr);
        ASSERT_TRUE(info.Create());
        // Looks a cell up by its text in the template, which is the same in both languages, and
        // returns the widget at that position. A null text gives null.
        auto cell = [&](const char* text) -> QLabel* {
            for (std::size_t i = 0; text && i < info.Items().size(); ++i)
                if (info.Template().controls[i].text == text)
                    return qobject_cast<QLabel*>(info.Items()[i]);
            return nullptr;
        };
        // Item takes a control's identifier, while Items() is indexed by position.
        QWidget* frame = info.Item(103);
        ASSERT_NE(frame, nullptr);
        int bottomAbove = 0;
        for (const auto& row : QuickInfoDialog::TableRows) {
            // A set, so cells that start at the same height leave a single entry. Each row needs
            // at least one text, because the first entry is read below.
            std::set<int> tops;
            int bottom = 0;
            for (const char* text : row) {
                // A null entry is a cell left empty on purpose; only a text without a label is an
                // error.
                QLabel* label = cell(text);
                if (text == nullptr)
                    continue;
                ASSERT_NE(label, nullptr) << text;
                SCOPED_TRACE(label->text().toStdString());
                tops.insert(label->y());
                const QRect needed = QFontMetrics(label->font())
                                         .boundingRect(QRect(0, 0, label->width(), 1000), Qt::TextWordWrap, label->text());
                EXPECT_GE(label->height(), needed.height());
                // The lowest cell sets the limit for the next row. With cells ending at 60 and 75,
                // the next row has to start at 76 or lower.
                bottom = std::max(bottom, label->geometry().bottom());
            }
            EXPECT_EQ(tops.size(), 1u);
            EXPECT_GT(*tops.begin(), bottomAbove);
            bottomAbove = bottom;
        }
        EXPECT_LT(bottomAbove, frame->geometry().bottom());
    }
}

TEST(Language, TheRecipientsBoxSpeaksGerman)
{
    InLanguage german("de");
    SKIP_WITHOUT_GERMAN();
    TestDir dir;
    // Neither file exists in the new directory, so the box starts without an identity and shows
    // the text that says so.
    ui::RecipientsDialog box(nullptr, dir.Path("recipients.txt"), dir.Path("identity.zrn"), {});
    EXPECT_EQ(Utf8(box.windowTitle()), "Empfänger");
    std::set<std::string> texts;
    for (const QString& text : ShownTexts(box))
        texts.insert(Utf8(text));
    // The whole set is compared, so a text that stayed English or was added without a translation
    // fails here.
    EXPECT_EQ(texts, (std::set<std::string> {"Verschlüsseln &für (angekreuzt):", "&Schlüssel:", "&Name:",
                                             "&Hinzufügen", "Sie haben noch keine Identität.", "&Passphrase:",
                                             "&Wiederholung:", "&ohne Passphrase", "&Meine Identität anlegen",
                                             "Identität &auswählen...", "&Kopieren", "OK", "Abbrechen",
                                             "Schlüssel &entsperren", "a&uch an mich"}));
    EXPECT_EQ(SharedMnemonics(ShownTexts(box)), "");
    // Widgets are found by their object names, which stay English, while the accessible names
    // beside them are translated.
    const std::pair<const char*, const char*> names[] = {
        {"Recipients", "Empfänger"},
        {"Public key to add", "Hinzuzufügender öffentlicher Schlüssel"},
        {"Name of the recipient", "Name des Empfängers"},
        {"Add recipient", "Empfänger hinzufügen"},
        {"Recipients status", "Status der Empfänger"},
        {"Your identity", "Ihre Identität"},
        {"Passphrase of the new identity", "Passphrase der neuen Identität"},
        {"The passphrase again", "Die Passphrase noch einmal"},
        {"Identity without a passphrase", "Identität ohne Passphrase"},
        {"Make my identity", "Meine Identität anlegen"},
        {"Choose identity", "Identität auswählen"},
        {"Your public key", "Ihr öffentlicher Schlüssel"},
        {"Copy your public key", "Ihren öffentlichen Schlüssel kopieren"},
        {"Unlock your public key", "Ihren öffentlichen Schlüssel entsperren"},
        {"Encrypt also to me", "Auch an mich verschlüsseln"},
    };
    for (auto [name, german] : names) {
        QWidget* widget = box.findChild<QWidget*>(name);
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_EQ(Utf8(widget->accessibleName()), german) << name;
    }

    auto* key = box.findChild<QLineEdit*>("Public key to add");
    auto* name = box.findChild<QLineEdit*>("Name of the recipient");
    auto* status = box.findChild<QLabel*>("Recipients status");
    // The key pairs are made anew on each run, so the rows below build their texts from them
    // instead of fixed strings.
    KeyPair bob, carol;
    ASSERT_TRUE(MakeKeyPair(bob) && MakeKeyPair(carol));
    std::string wrong = PublicKeyText(bob.publicKey);
    // Swaps one character for a different one, 'a' for 'b' and anything else for 'a', so the key
    // is sure to change and no longer match its checksum.
    wrong[7] = wrong[7] == 'a' ? 'b' : 'a';
    // With no name typed, the word after an SSH key serves as the name, as "dan@host" does; a key
    // without one is reported without a name.
    const struct {
        std::string key, name, status;
    } pasted[] = {
        {"zarn1 nonsense", "", "Der Schlüssel ist kein ZARN-Schlüssel."},
        {wrong, "", "Die Prüfsumme des Schlüssels stimmt nicht (vertippt oder abgeschnitten)."},
        {PublicKeyText(bob.publicKey), "Bob", "Bob ist hinzugefügt."},
        {PublicKeyText(carol.publicKey), "", "Der Schlüssel ist hinzugefügt."},
        {"ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIA1xWg0mNFeUqegsyLrjuo8w3dogJkpHLskeRKFJ5nOs dan@host", "",
         "dan@host ist hinzugefügt."},
        {"ssh-rsa AAAAB3NzaC1yc2EAAAADAQABAAAAgQDSRz1P old", "",
         "Nur ssh-ed25519-Schlüssel sind verwendbar; dieser SSH-Schlüssel ist von anderer Art."},
        {"ssh-ed25519 AAAAC3Nza", "", "Der Schlüssel ist kein gültiger ssh-ed25519-Schlüssel."},
    };
    // The rows go through one box in turn, so the recipients accepted earlier are already listed
    // when the later ones are tried.
    for (const auto& row : pasted) {
        key->setText(QString::fromStdString(row.key));
        name->setText(QString::fromStdString(row.name));
        QTest::mouseClick(box.findChild<QPushButton*>("Add recipient"), Qt::LeftButton);
        EXPECT_EQ(Utf8(status->text()), row.status) << row.key;
    }

    auto* passphrase = box.findChild<QLineEdit*>("Passphrase of the new identity");
    auto* again = box.findChild<QLineEdit*>("The passphrase again");
    auto* make = box.findChild<QPushButton*>("Make my identity");
    passphrase->setText("one");
    again->setText("two");
    QTest::mouseClick(make, Qt::LeftButton);
    EXPECT_EQ(Utf8(status->text()), "Die beiden Passphrasen sind verschieden.");
    // Nothing is typed between the two clicks, yet the second message asks for a passphrase: the
    // refused pair is no longer in the fields.
    QTest::mouseClick(make, Qt::LeftButton);
    EXPECT_EQ(Utf8(status->text()), "Geben Sie zweimal eine Passphrase ein, oder kreuzen Sie „ohne Passphrase“ an.");
    // With the box ticked, empty passphrase fields are accepted and the same button makes the
    // identity.
    box.findChild<QCheckBox*>("Identity without a passphrase")->setChecked(true);
    QTest::mouseClick(make, Qt::LeftButton);
    EXPECT_EQ(Utf8(status->text()), "Ihre Identität ist angelegt: Geben Sie Ihren öffentlichen Schlüssel denen, "
                                    "die Ihnen Dateien senden.");
    EXPECT_EQ(Utf8(box.findChild<QLabel*>("Your identity")->text()), "Ihre Identität: " + dir.Path("identity.zrn"));

    std::vector<std::string> titles;
    // Stands in for the real file box, notes its title and returns no file, as when the user
    // cancels.
    ui::FileBoxRoutine previous = ui::SetFileBoxRoutine([&](QWidget*, ui::FileBoxKind, const std::string& title) {
        titles.push_back(title);
        return std::optional<std::string>();
    });
    QTest::mouseClick(box.findChild<QPushButton*>("Choose identity"), Qt::LeftButton);
    // The routine refers to the local `titles`, so the earlier one has to be back in place before
    // this test ends.
    ui::SetFileBoxRoutine(std::move(previous));
    EXPECT_EQ(titles, std::vector<std::string> {"Identität"});
}

// Calls `act` on the first visible top-level widget of type Box once the event loop runs it.
template <class Box>
void WhenShown(QTimer& poll, const std::function<void(Box&)>& act)
{
    // The slot keeps a reference to `poll` but its own copy of `act`, so the timer has to outlive
    // the wait while the function passed in need not.
    QObject::connect(&poll, &QTimer::timeout, [&poll, act] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = dynamic_cast<Box*>(widget); box && box->isVisible()) {
                // Stopped before `act` runs, so events handled inside `act` can't start it a
                // second time.
                poll.stop();
                act(*box);
                // `act` may close the box and change the top-level widgets, so the loop ends here
                // instead of going on through its list.
                return;
            }
    });
    poll.start(10);
}

TEST(Language, TheRecipientsButtonSpeaksGermanFitsAndMovesNothing)
{
    TestDir dir;
    ::setenv("XDG_DATA_HOME", dir.Path("data").c_str(), 1);
    std::string recipients;
    for (int i = 0; i < 10; ++i) {
        KeyPair pair;
        ASSERT_TRUE(MakeKeyPair(pair));
        // One line for each recipient, the key followed by its name, from r0 to r9.
        recipients += PublicKeyText(pair.publicKey) + " r" + std::to_string(i) + "\n";
    }
    ASSERT_EQ(::mkdir(dir.Path("data").c_str(), 0700), 0);
    // mkdir makes one level at a time, so data has to exist before data/zarn.
    ASSERT_EQ(::mkdir(dir.Path("data/zarn").c_str(), 0700), 0);
    dir.Write("data/zarn/recipients.txt", recipients);
    // Holds the places from the English pass for comparison with the German one; empty means that
    // no pass has finished yet.
    std::vector<QRect> english;
    for (const char* language : {"en", "de"}) {
        InLanguage chosen(language);
        const bool isGerman = std::string(language) == "de";
        if (isGerman && !GermanIsThere())
            continue;
        SCOPED_TRACE(language);
        ScriptedBoxes boxes;
        InDirectory cwd {dir.Root()};
        ZarnDialog dialog;
        dialog.Create();
        auto* button = dialog.Window()->findChild<QPushButton*>("Recipients");
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(Utf8(button->text()), isGerman ? "Emp&fänger..." : "Rec&ipients...");
        EXPECT_EQ(Utf8(button->accessibleName()), isGerman ? "Empfänger" : "Recipients");
        EXPECT_LE(ButtonNeed(*button), button->width()) << Utf8(button->text());
        // Only German is held to distinct mnemonics in this dialog.
        if (isGerman) {
            EXPECT_EQ(SharedMnemonics(ShownTexts(*dialog.Window())), "");
        }

        // All ten ticked: a count of two digits, within the button.
        QTimer poll;
        // Set up before the click, which returns only once the box has been closed by accept().
        WhenShown<ui::RecipientsDialog>(poll, [](ui::RecipientsDialog& box) {
            // An empty search text is contained in every row, so this returns the whole list.
            for (QListWidgetItem* row : box.findChild<QListWidget*>("Recipients")->findItems("", Qt::MatchContains))
                row->setCheckState(Qt::Checked);
            box.accept();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(Utf8(button->text()), isGerman ? "Emp&f. (10)" : "Rec&ip. (10)");
        EXPECT_LE(ButtonNeed(*button), button->width()) << Utf8(button->text());

        // The controls stand where they stand in English, clear of the button.
        std::vector<QRect> places {button->geometry()};
        for (QWidget* item : dialog.Items())
            places.push_back(item->geometry());
        // The first pass stores the places; the second must match them control by control, the
        // button's own place included.
        if (english.empty())
            english = places;
        else
            EXPECT_EQ(places, english);
        // The button stands among these controls, so each of them is checked for overlap with it.
        for (int id : {item::Encrypt, item::Passphrase, item::MessageLabel, item::Message})
            EXPECT_FALSE(button->geometry().intersects(dialog.Item(id)->geometry())) << id;
    }
    ::unsetenv("XDG_DATA_HOME");
}

TEST(Language, ThePassphraseConfirmBoxSpeaksGerman)
{
    InLanguage german("de");
    SKIP_WITHOUT_GERMAN();
    // An empty routine lets the real input box open; the one returned here is put back after the
    // call.
    const ui::PassphraseBoxRoutine scripted = ui::SetPassphraseBoxRoutine({});
    std::string title, prompt;
    std::set<std::string> buttons;
    QTimer poll;
    WhenShown<QInputDialog>(poll, [&](QInputDialog& box) {
        title = Utf8(box.windowTitle());
        prompt = Utf8(box.labelText());
        for (QPushButton* button : box.findChildren<QPushButton*>())
            buttons.insert(Utf8(button->text()));
        // Rejecting the box closes it, so AskPassphraseAgain returns, and returns no passphrase.
        box.reject();
    });
    EXPECT_EQ(ui::AskPassphraseAgain(nullptr, StringText(RepeatPassphrasePrompt), StringText(RepeatPassphraseCaption)),
              std::nullopt);
    ui::SetPassphraseBoxRoutine(scripted);
    EXPECT_EQ(title, "Passphrase bestätigen");
    EXPECT_EQ(prompt, "Bitte geben Sie die Passphrase noch einmal ein:");
    EXPECT_EQ(buttons, (std::set<std::string> {"OK", "Abbrechen"}));
}

struct ProgramRun {
    // Stays -1 when the program couldn't be started or didn't end by itself, so it can't be taken
    // for a real exit code.
    int exitCode = -1;
    std::string out;
};

// Runs `command` (a built program and its arguments) under `environment`; standard error goes with the output.
ProgramRun RunWith(const std::string& environment, const std::string& command)
{
    ProgramRun run;
    TestDir dir;
    // The shell gets `command` unquoted, so it may hold several arguments, and the paths must be
    // free of spaces. The redirection applies to the program alone, not to cd.
    const std::string line = "cd " + dir.Root() + " && env TMPDIR=" + dir.Root() + " " + environment + " " +
                             ZARN_BINARY_DIR + "/" + command + " 2>&1";
    FILE* pipe = ::popen(line.c_str(), "r");
    if (!pipe)
        return run;
    std::array<char, 4096> buffer {};
    // fread returns 0 at the end of the output, which ends the loop. Reading to the end before
    // pclose keeps the program from blocking on a full pipe.
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        run.out.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    // A run ended by a signal has no exit code and is reported as -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(Language, TheProgramsSpeakTheLocalesLanguage)
{
    {
        // The block ends this setting before the programs start; they take their language from the
        // environment given to RunWith.
        InLanguage german("de");
        SKIP_WITHOUT_GERMAN();
    }
    // The programs follow LANGUAGE under C.UTF-8, while under plain C they ignore it and stay
    // English, as the next two checks show.
    const std::string german = "LC_ALL=C.UTF-8 LANGUAGE=de";
    EXPECT_EQ(RunWith(german, "cli/zarn-cli decode missing.zrn").out,
              "zarn-cli: missing.zrn: Die Quelldatei existiert nicht.\n");
    EXPECT_EQ(RunWith("LC_ALL=C LANGUAGE=de", "cli/zarn-cli decode missing.zrn").out,
              "zarn-cli: missing.zrn: Source file does not exist.\n");
    // rfind with position 0 can match only at the very start, so this tests the beginning of the
    // output and leaves the rest free.
    EXPECT_EQ(RunWith(german, "cli/zarn-cli --help").out.rfind("Aufruf:", 0), 0u);
    EXPECT_EQ(RunWith(german, "ui/zarn --help").out.rfind("Aufruf: zarn [DATEI]", 0), 0u);
    // Kept in a variable because one run has to give both the exit code and the message.
    const ProgramRun wrong = RunWith(german, "ui/zarn --bogus");
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_EQ(wrong.out, "zarn: unbekannte Option '--bogus'\nMehr mit 'zarn --help'.\n");
}

} // namespace
} // namespace zarn::test
