// The programs in the user's language: German where the locale asks for it,
// English under C, and every translated text within its control.

#include <array>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sys/wait.h>

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include "UiTestSupport.h"
#include "app/DialogItems.h"
#include "codec/StringTable.h"
#include "platform/Translation.h"
#include "support/TestFiles.h"
#include "ui/AboutDialog.h"
#include "ui/CommandLine.h"
#include "ui/ControlWidgets.h"
#include "ui/Dialog.h"
#include "ui/DialogUnits.h"
#include "ui/ZarnDialog.h"

namespace zarn::test {
namespace {

// Messages in `language` while it lives (C.UTF-8 with LANGUAGE, so no locale
// need be generated); the environment and the language as they were afterwards.
class InLanguage {
public:
    explicit InLanguage(const char* language)
    {
        for (const char* name : {"LC_ALL", "LANGUAGE"})
            if (const char* value = std::getenv(name))
                saved_.emplace_back(name, value);
            else
                saved_.emplace_back(name, std::nullopt);
        ::setenv("LC_ALL", "C.UTF-8", 1);
        ::setenv("LANGUAGE", language, 1);
        platform::UseUserLanguage();
    }
    ~InLanguage()
    {
        for (const auto& [name, value] : saved_)
            value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
        platform::UseUserLanguage();
    }
    InLanguage(const InLanguage&) = delete;
    InLanguage& operator=(const InLanguage&) = delete;

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// The version the build gives: "2.0.0" from "zarn 2.0.0\n".
std::string BuildVersion()
{
    const std::string text = ui::StartVersionText();
    return text.substr(5, text.size() - 6);
}

bool GermanIsThere() { return std::string(platform::Translate("Operation successful.")) != "Operation successful."; }

#define SKIP_WITHOUT_GERMAN()                                                   \
    if (!GermanIsThere())                                                       \
    GTEST_SKIP() << "no German catalogue in the build tree"

TEST(Language, GermanLocaleGivesGermanTextsAndFilesStayTheSame)
{
    InLanguage german("de");
    SKIP_WITHOUT_GERMAN();
    EXPECT_EQ(platform::UserLanguage(), "de");
    EXPECT_EQ(StringText(2010), "Vorgang erfolgreich.");
    EXPECT_EQ(StringText(1007), "Fehler beim Lesen von %s.");
    // The signature written into uuencoded files is the same in every language.
    EXPECT_EQ(StringText(2013), "encoded by ZARN");
    EXPECT_EQ(std::string(platform::Translate("")), "");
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
    dialog.Perform();
    ASSERT_EQ(boxes.shown.size(), 1u);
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
    EXPECT_EQ(about.GetItemText(AboutDialog::VersionItem), "ZARN  version " + BuildVersion());
}

// Where a control's text overflows the control at the template's size, in its font; "" when it fits.
std::string Overflow(const ui::Dialog& dialog, std::size_t index)
{
    const ui::ControlTemplate& control = dialog.Template().controls[index];
    QWidget* widget = dialog.Items()[index];
    const QRect place = ui::UnitsToPixels(dialog.Units(), control.x, control.y, control.width, control.height);
    auto shown = [](QString text) { return text.remove(QLatin1Char('&')); };
    auto report = [&](const QString& text, int need, int room) {
        return need <= room ? std::string()
                            : "\"" + text.toStdString() + "\" needs " + std::to_string(need) + " of " +
                                  std::to_string(room) + " pixels";
    };
    if (auto* label = qobject_cast<QLabel*>(widget); label && ui::KindOf(control) == ui::ControlKind::Text) {
        const QFontMetrics metrics(label->font());
        const QString text = (control.style & 0x80) ? label->text() : shown(label->text());  // SS_NOPREFIX
        if (place.height() < 2 * metrics.lineSpacing())
            return report(text, metrics.horizontalAdvance(text), place.width());
        const QRect needed = metrics.boundingRect(QRect(0, 0, place.width(), 10000), Qt::TextWordWrap, text);
        return report(text, needed.height(), place.height());
    }
    if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        const QFontMetrics metrics(box->font());
        const int indicator = box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
                              box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
        return report(box->text(), indicator + metrics.horizontalAdvance(shown(box->text())), place.width());
    }
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        // A bold button keeps a character's margin on either side; a plain one its frame and margin.
        const QFontMetrics metrics(button->font());
        const int margin = button->font().bold()
                               ? 2 * metrics.averageCharWidth()
                               : button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                                     2 * button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        return report(button->text(), metrics.horizontalAdvance(shown(button->text())) + margin, place.width());
    }
    return "";
}

// The size of the labels' text, which the dialog shrinks when a label would not fit.
qreal LabelTextSize(const ui::Dialog& dialog)
{
    for (std::size_t i = 0; i < dialog.Items().size(); ++i)
        if (ui::KindOf(dialog.Template().controls[i]) == ui::ControlKind::Text)
            return dialog.Items()[i]->font().pointSizeF();
    return 0;
}

TEST(Language, EveryTextFitsItsControlInEachLanguage)
{
    std::map<std::string, qreal> englishSize;
    for (const char* language : {"en", "de"}) {
        InLanguage chosen(language);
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

struct ProgramRun {
    int exitCode = -1;
    std::string out;
};

// Runs `command` (a built program and its arguments) under `environment`; standard error goes with the output.
ProgramRun RunWith(const std::string& environment, const std::string& command)
{
    ProgramRun run;
    TestDir dir;
    const std::string line = "cd " + dir.Root() + " && env TMPDIR=" + dir.Root() + " " + environment + " " +
                             ZARN_BINARY_DIR + "/" + command + " 2>&1";
    FILE* pipe = ::popen(line.c_str(), "r");
    if (!pipe)
        return run;
    std::array<char, 4096> buffer {};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        run.out.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(Language, TheProgramsSpeakTheLocalesLanguage)
{
    {
        InLanguage german("de");
        SKIP_WITHOUT_GERMAN();
    }
    const std::string german = "LC_ALL=C.UTF-8 LANGUAGE=de";
    EXPECT_EQ(RunWith(german, "cli/zarn-cli decode missing.zrn").out,
              "zarn-cli: missing.zrn: Die Quelldatei existiert nicht.\n");
    EXPECT_EQ(RunWith("LC_ALL=C LANGUAGE=de", "cli/zarn-cli decode missing.zrn").out,
              "zarn-cli: missing.zrn: Source file does not exist.\n");
    EXPECT_EQ(RunWith(german, "cli/zarn-cli --help").out.rfind("Aufruf:", 0), 0u);
    EXPECT_EQ(RunWith(german, "ui/zarn --help").out.rfind("Aufruf: zarn [DATEI]", 0), 0u);
    const ProgramRun wrong = RunWith(german, "ui/zarn --bogus");
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_EQ(wrong.out, "zarn: unbekannte Option '--bogus'\nMehr mit 'zarn --help'.\n");
}

} // namespace
} // namespace zarn::test
