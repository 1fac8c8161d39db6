/*
 * Checks the command line at two levels. Whole runs through RunCli or ScriptedConsole are judged
 * by exit status, standard output and standard error, while direct calls to cli::ParseArguments
 * are judged by the returned error text and options. An empty error means the arguments parsed, so
 * tests of option values look at it before they trust the fields. Refusals are held in tables
 * whose rows carry the arguments and a fragment of the expected message. The last test also shares
 * one directory and one environment variable between its steps, so their order matters there.
 */
#include "cli/Options.h"

#include <gtest/gtest.h>

#include "CliRun.h"

namespace zarn::test {
namespace {

using Args = std::vector<std::string>;

// One refused command line. The arguments leave out the program name, so an empty list is a bare
// call, and the complaint need only occur somewhere in standard error.
struct UsageCase {
    Args args;
    const char* complaint;
};

TEST(CliUsage, BadCommandLinesExitWithTwoAndSayWhy)
{
    // Rows with shortened long options expect the full name in the message: '--mess' as the last
    // word is reported as '--message' lacking its value. A prefix that fits two options is refused
    // with both listed, as '--he' fits '--header' and '--help'.
    const UsageCase cases[] = {
        {{}, "missing command"},
        {{"frobnicate", "x"}, "unknown command 'frobnicate'"},
        {{"encode"}, "missing SOURCE"},
        {{"encode", "-o", "x", "a", "b"}, "-o names the output of a single SOURCE"},
        {{"encode", "-o", "x", "-t", "d", "a"}, "either -o or -t"},
        {{"encode", "a", "b", "--output-dir="}, "needs a name"},
        {{"encode", "--rm", "-"}, "standard input is none"},
        {{"decode", "--rm", "-o", "-", "a"}, "give -o a file, not '-'"},
        {{"test", "-o", "x", "a"}, "option '-o' does not apply"},
        {{"test"}, "missing FILE"},
        {{"info", "-v", "x"}, "option '-v' does not apply"},
        {{"dump", "--json", "x"}, "option '--json' does not apply"},
        {{"encode", "-", "-", "d"}, "standard input can be read only once"},
        {{"test", "-", "-"}, "standard input can be read only once"},
        {{"encode", "--passphrase-fd", "0", "-t", "d", "a", "-"}, "both the source and the passphrase"},
        {{"encode", "--he", "x"}, "option '--he' is ambiguous; possibilities: '--header' '--help'"},
        {{"encode", "--no", "x"}, "option '--no' is ambiguous; possibilities: '--no-compress' '--no-header'"},
        {{"encode", "x", "--mess"}, "option '--message' needs a value"},
        {{"encode", "--uu=1", "x"}, "option '--uuencode' takes no value"},
        {{"dump", "--lines", "x", "f"}, "option '--lines' needs a number of lines, not 'x'"},
        {{"decode", "-u", "x"}, "option '-u' does not apply"},
        {{"info", "-f", "x"}, "option '-f' does not apply"},
        {{"encode", "--bogus", "x"}, "unknown option '--bogus'"},
        {{"encode", "-z", "x"}, "unknown option '-z'"},
        {{"encode", "x", "-m"}, "option '-m' needs a value"},
        {{"encode", "--uuencode=yes", "x"}, "option '--uuencode' takes no value"},
        {{"dump", "-n", "ten", "x"}, "needs a number of lines"},
        {{"dump", "a", "b"}, "exactly one FILE"},
        {{"info"}, "missing FILE"},
        {{"info", "-", "-"}, "standard input can be read only once"},
        {{"erase", "-"}, "not '-'"},
        {{"encode", "--passphrase-file", "pf", "-p", "x"}, "one way only"},
        {{"encode", "--passphrase-fd=x1", "x"}, "needs a descriptor number"},
        {{"decode", "--passphrase-fd", "0", "-"}, "both the source and the passphrase"},
    };
    for (const UsageCase& c : cases) {
        // Names the failing row, since every row runs through the same assertions.
        SCOPED_TRACE(::testing::PrintToString(c.args));
        CliResult r = RunCli(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.complaint), std::string::npos) << r.err;
        // Searching backwards from position 0 can match only at the very start, so this tests a
        // prefix: the message must begin with the program's name.
        EXPECT_EQ(r.err.rfind("zarn-cli: ", 0), 0u);
        EXPECT_NE(r.err.find("Try 'zarn-cli --help'."), std::string::npos);
        EXPECT_EQ(r.out, "");
    }
}

TEST(CliUsage, HelpAndVersionGoToStandardOutput)
{
    // Help wins over the checks for operands: 'encode --help' names no SOURCE, yet must succeed,
    // where plain 'encode' exits with 2.
    for (const Args& args : {Args {"--help"}, Args {"encode", "--help"}, Args {"dump", "-h"}}) {
        CliResult r = RunCli(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind("Usage:\n", 0), 0u);
        EXPECT_EQ(r.err, "");
    }
    // 'info --vers' covers two things at once: the abbreviation is resolved, and the absent FILE
    // is not complained about.
    for (const Args& args : {Args {"--version"}, Args {"-V"}, Args {"info", "--vers"}}) {
        CliResult r = RunCli(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "zarn-cli 2.0.0\n");
    }
}

TEST(CliOptions, ShortFlagsBundleAndValuesFollowOrAttach)
{
    // '-uqf' splits into three flags, while '-mHello' takes the rest of its word as the value.
    // After '--' nothing is read as an option, so '-src' arrives as an operand despite its dash.
    auto parsed = cli::ParseArguments({"encode", "-uqf", "-mHello", "--no-compress", "--no-header",
                                       "--passphrase-file=pf", "--", "-src", "dst"});
    ASSERT_EQ(parsed.error, "");
    const cli::Options& o = parsed.options;
    EXPECT_EQ(o.command, cli::Command::Encode);
    EXPECT_TRUE(o.uuencode);
    EXPECT_TRUE(o.quiet);
    EXPECT_TRUE(o.force);
    EXPECT_FALSE(o.compress);
    EXPECT_FALSE(o.header);
    EXPECT_EQ(o.message, "Hello");
    EXPECT_EQ(o.passphraseFrom, cli::PassphraseFrom::File);
    EXPECT_EQ(o.passphraseFile, "pf");
    // The parentheses keep the preprocessor from splitting the macro argument at the comma inside
    // the braces.
    EXPECT_EQ(o.operands, (Args {"-src", "dst"}));
}

TEST(CliOptions, LongOptionsMayBeAbbreviated)
{
    // Each prefix is long enough to be unique: '--passphrase-f' would fit both the file and the
    // descriptor option, so the 'i' is needed. Values are given both ways, after '=' and as the
    // next word.
    auto parsed = cli::ParseArguments({"encode", "--uu", "--no-c", "--mess=hi", "--passphrase-fi", "pf", "--q",
                                       "--output-d", "d", "x"});
    ASSERT_EQ(parsed.error, "");
    const cli::Options& o = parsed.options;
    EXPECT_TRUE(o.uuencode);
    EXPECT_FALSE(o.compress);
    EXPECT_EQ(o.message, "hi");
    EXPECT_EQ(o.passphraseFile, "pf");
    EXPECT_TRUE(o.quiet);
    EXPECT_EQ(o.outputDirectory, "d");
    EXPECT_EQ(o.operands, (Args {"x"}));
}

TEST(CliOptions, DefaultsFollowTheDialogAfterAReset)
{
    auto parsed = cli::ParseArguments({"encode", "x"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_TRUE(parsed.options.compress);
    EXPECT_FALSE(parsed.options.uuencode);
    EXPECT_TRUE(parsed.options.header);
    EXPECT_EQ(parsed.options.passphraseFrom, cli::PassphraseFrom::None);

    // Opposite switches may be repeated and the last one decides, so '--no-compress -c' ends with
    // compression on.
    auto last = cli::ParseArguments({"encode", "--no-compress", "-c", "--no-header", "--header", "x"});
    EXPECT_TRUE(last.options.compress);
    EXPECT_TRUE(last.options.header);

    auto dump = cli::ParseArguments({"dump", "-n", "12", "f"});
    EXPECT_EQ(dump.options.lines, 12u);
    // Quiet and verbose exclude each other: the later '-q' also clears what '-v' set. The next
    // call reverses both pairs to show that order decides, not a fixed preference.
    auto kept = cli::ParseArguments({"encode", "--rm", "-k", "-v", "-q", "x"});
    EXPECT_FALSE(kept.options.remove);
    EXPECT_TRUE(kept.options.quiet);
    EXPECT_FALSE(kept.options.verbose);
    auto removed = cli::ParseArguments({"decode", "-k", "--rm", "-q", "-v", "x"});
    EXPECT_TRUE(removed.options.remove);
    EXPECT_TRUE(removed.options.verbose);
    EXPECT_FALSE(removed.options.quiet);

    // One option sets two fields, the kind of passphrase source and the descriptor number.
    auto fd = cli::ParseArguments({"decode", "--passphrase-fd", "7", "f"});
    EXPECT_EQ(fd.options.passphraseFrom, cli::PassphraseFrom::Descriptor);
    EXPECT_EQ(fd.options.passphraseFd, 7);
    EXPECT_FALSE(parsed.options.sync);
    EXPECT_TRUE(cli::ParseArguments({"decode", "--sync", "f"}).options.sync);
}

} // namespace
} // namespace zarn::test

namespace zarn::test {
namespace {

// What holds for one command holds for all: a missing passphrase is a usage
// error, every command takes -q, a missing key file gives the system's reason.
TEST(CliUsage, CommandsAgreeOnPassphrasesQuietAndMissingFiles)
{
    TestDir dir;
    const std::string pass = WritePrivate(dir, "pass", "pw\n");
    const std::string source = dir.Write("in.txt", "data");
    // The decode and test rows below read this container, so the test stops here if it cannot be
    // made.
    ASSERT_EQ(RunCli({"encode", "--passphrase-file", pass, "-o", dir.Path("s.zrn"), source}).status, 0);
    ::setenv("XDG_CONFIG_HOME", dir.Path("config").c_str(), 1);
    // A local table, because its paths depend on the directory created above.
    const struct {
        const char* name;
        Args args;
        int status;
        const char* said;  // part of standard error
    } cases[] = {
        {"DecodeWithoutPassphrase", {"decode", "-o", dir.Path("o"), dir.Path("s.zrn")}, 2, "give its passphrase"},
        {"TestWithoutPassphrase", {"test", dir.Path("s.zrn")}, 2, "give its passphrase"},
        {"KeygenWithoutTerminal", {"keygen", "-o", dir.Path("k.zrn")}, 2, "no terminal"},
        {"MissingIdentity", {"decode", "-i", dir.Path("none"), dir.Path("s.zrn")}, 2,
         "identity file '"},
        {"MissingRecipients", {"encode", "-R", dir.Path("none"), source}, 2, "No such file or directory"},
        {"RecipientsNeedNoE", {"encode", "-e", "-r", "zarn1x", source}, 2, "they need no -e"},
    };
    // Only EXPECT is used while XDG_CONFIG_HOME is set: a failed ASSERT would return before the
    // variable is removed and leave it to later tests in the process.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh console for each row keeps one run's state out of the next. Without a terminal
        // nobody can be asked for a passphrase, so its absence has to surface as an error.
        ScriptedConsole console;
        console.hasTerminal = false;
        const CliResult r = console.Run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    }
    // A row matches a single fragment, so the missing identity file is run again to check the
    // system's reason as well as the file's label.
    EXPECT_NE(RunCli({"decode", "-i", dir.Path("none"), dir.Path("s.zrn")}).err.find("No such file or directory"),
              std::string::npos);
    // The single operand need not suit every command. Other parse errors are tolerated; what
    // counts is that '-q' is not rejected and is recorded.
    for (const char* command : {"encode", "decode", "test", "info", "dump", "erase", "keygen", "pubkey"}) {
        SCOPED_TRACE(command);
        const auto parsed = cli::ParseArguments({command, "-q", "x"});
        EXPECT_EQ(parsed.error.find("does not apply"), std::string::npos) << parsed.error;
        EXPECT_TRUE(parsed.options.quiet);
    }
    ::unsetenv("XDG_CONFIG_HOME");
    // The refused decode named this output, and must not leave even an empty file behind.
    EXPECT_FALSE(Exists(dir.Path("o")));
}

} // namespace
} // namespace zarn::test
