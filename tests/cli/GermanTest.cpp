// zarn-cli in German: every text it prints comes from the one catalogue, and
// the erase question takes the language's yes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>

#include "CliRun.h"
#include "ProcessRun.h"
#include "cli/ProgressLine.h"
#include "support/CheapKdf.h"
#include "support/InLanguage.h"
#include "support/TestFiles.h"

namespace zarn::test {
namespace {

using Args = std::vector<std::string>;

class CliGerman : public ::testing::Test {
protected:
    // The members are constructed before SetUp runs, so the language is already switched when it
    // is asked for here. Any answer but "de" means that there are no German texts to test.
    void SetUp() override
    {
        if (platform::UserLanguage() != "de")
            GTEST_SKIP() << "the German catalogue is not built";
    }
    TestDir dir;
    CheapKdf cheapKdf;
    InLanguage german {"de"};
};

// English words that give away a text the catalogue missed.
const char* const EnglishGiveaways[] = {" the ", " is ", " not ", "Use ", "bytes", "give ", "missing", "standard"};

TEST_F(CliGerman, MessagesLabelsAndLinesAreGerman)
{
    const std::string source = dir.Write("in.txt", "Daten\n");
    const std::string pass = WritePrivate(dir, "pass", "geheim\n");
    ASSERT_EQ(RunCli({"encode", "-o", dir.Path("in.zrn"), source}).status, 0);
    // DestinationExists relies on the in.zrn encoded just above. Verbose therefore writes to a
    // file of its own.
    const struct {
        const char* name;
        Args args;
        std::string expected;  // a German line or part of one, on standard error or output
    } cases[] = {
        {"MissingSource", {"encode"}, "zarn-cli: SOURCE fehlt\nMehr mit 'zarn-cli --help'.\n"},
        {"UnknownOption", {"encode", "-x", source}, "unbekannte Option '-x'"},
        {"RecipientsNeedNoE", {"encode", "-e", "-r", "zarn1x", source}, "sie brauchen kein -e"},
        {"DestinationExists", {"encode", source}, ": Zieldatei existiert. Mit -f wird sie überschrieben.\n"},
        {"Verbose", {"encode", "-f", "-v", "-o", dir.Path("v.zrn"), source}, " Bytes ("},
        {"Info", {"info", dir.Path("in.zrn")}, "  gespeicherter Name: in.txt\n"},
        {"InfoProtection", {"info", dir.Path("in.zrn")}, "  Schutz:             keiner\n"},
        {"NoPassphrase", {"test", "--passphrase-file", pass, source}, "es gibt nichts zu prüfen"},
        {"MissingRecipients", {"encode", "-R", dir.Path("none"), source}, "Empfängerdatei '"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult r = RunCli(c.args);
        // The expected text may be on either stream, but the search for English words covers
        // standard error alone. It respects case: the German "Bytes" does not trip over "bytes".
        const std::string said = r.err + r.out;
        EXPECT_NE(said.find(c.expected), std::string::npos) << said;
        for (const char* english : EnglishGiveaways)
            EXPECT_EQ(r.err.find(english), std::string::npos) << english << " in " << r.err;
    }
    // The prompts of the terminal.
    ScriptedConsole console;
    // Two different answers to the two prompts, so the run ends with the message that the
    // passphrases differ, and both prompts are recorded.
    console.secrets = {"eins", "zwei"};
    EXPECT_EQ(console.Run({"encode", "-p", "-o", dir.Path("p.zrn"), source}).err,
              "zarn-cli: die beiden Passphrasen sind verschieden\n");
    EXPECT_EQ(console.prompts, (Args {"Passphrase: ", "Passphrase noch einmal: "}));
    // The progress line's units.
    EXPECT_NE(cli::ProgressLine("Komprimieren", 1'000'000, -1, 1).find("MB fertig"), std::string::npos);
    // With -1 in place of the total the line can say just how much is done; with a total of
    // 100'000'000 it says what is left.
    EXPECT_NE(cli::ProgressLine("Komprimieren", 1'000'000, 100'000'000, 1).find(" übrig"), std::string::npos);
}

TEST_F(CliGerman, TheEraseQuestionTakesTheGermanYes)
{
    // The English y is still taken beside j and ja, and a capital letter does not matter. A bare
    // newline counts as no, as the capital N in [j/N] promises.
    const struct {
        const char* answer;
        bool erased;
    } answers[] = {{"j\n", true}, {"ja\n", true}, {"Ja\n", true}, {"y\n", true}, {"n\n", false}, {"\n", false},
                   {"nein\n", false}};
    for (const auto& a : answers) {
        SCOPED_TRACE(a.answer);
        // Written anew in each round, because a yes in the round before has erased it.
        const std::string victim = dir.Write("weg.txt", "alt");
        const CliResult r = RunCli({"erase", victim}, a.answer);
        // Answering no is not a failure: the status is 0 either way.
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(" [j/N] "), std::string::npos) << r.err;
        EXPECT_EQ(Exists(victim), !a.erased);
    }
}

// With LANG=de_DE.UTF-8, as users set it: needs the locale installed.
TEST(CliGermanLocale, TheLocaleOfTheUserGivesGerman)
{
    // The fixture is not used here, since it would set the language itself; this test wants it to
    // come from the environment of a real process.
    if (!Exists(CliPath()))
        GTEST_SKIP() << "zarn-cli is not built";
    // The pattern accepts both spellings, de_DE.utf8 and de_DE.utf-8, in either case. A non-zero
    // status from grep means that no such line was listed.
    if (std::system("locale -a 2>/dev/null | grep -qi '^de_DE\\.utf-\\?8$'") != 0)
        GTEST_SKIP() << "no German locale installed (locale -a)";
    TestDir dir;
    // env -i empties the environment, so an LC_ALL or LANGUAGE of the person running the tests
    // cannot override LANG.
    const std::string command = "env -i PATH=/usr/bin:/bin TMPDIR='" + dir.Root() + "' LANG=de_DE.UTF-8 '" +
                                CliPath() + "' encode -x 2> '" + dir.Path("err") + "'";
    // Only a failure to start the shell is caught here. The command itself is meant to fail on its
    // unknown option, so its status says nothing and the text is what counts.
    EXPECT_NE(std::system(command.c_str()), -1);
    EXPECT_EQ(ReadBytes(dir.Path("err")), "zarn-cli: unbekannte Option '-x'\nMehr mit 'zarn-cli --help'.\n");
}

} // namespace
} // namespace zarn::test
