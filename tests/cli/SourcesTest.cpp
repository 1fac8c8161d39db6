/*
 * Runs commands with several operands and checks where each output goes, what is said and which
 * exit status results. The fixture gives every test three fresh sources and the folders out and
 * back; a test encodes some of the sources through RunCli or a ScriptedConsole and often decodes
 * the results to compare them. Together the cases fix the rules for a batch: under -t a failing
 * source does not stop the others, an output name is written once, and one passphrase serves all.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include "CliRun.h"
#include "support/CheapKdf.h"
#include "support/TestFiles.h"

namespace zarn::test {
namespace {

namespace fs = std::filesystem;

// Three plain sources and an empty folder for the results.
class CliSources : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory(dir.Path("out"));
        fs::create_directory(dir.Path("back"));
        // Each file begins with its own name, so the three differ and their lengths are known: 5 +
        // 3000 = 3005 bytes for a.txt and b.bin, 3001 for c. sources holds full paths in this
        // order, and the tests pick them by position.
        for (const char* name : {"a.txt", "b.bin", "c"})
            sources.push_back(dir.Write(name, std::string(name) + TextBytes(3000)));
    }
    // head is a copy, so callers can pass a list in braces and nest calls, as the test with the
    // optional -f does.
    std::vector<std::string> Args(std::vector<std::string> head, const std::vector<std::string>& tail)
    {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    }

    TestDir dir;
    std::vector<std::string> sources;
};

TEST_F(CliSources, EveryOperandIsASourceWithItsDefaultName)
{
    CliResult encoded = RunCli(Args({"encode"}, sources));
    ASSERT_EQ(encoded.status, 0) << encoded.err;
    EXPECT_EQ(encoded.err, "");
    // The extension is replaced, and a name without one gets .zrn added: a.txt gives a.zrn and c
    // gives c.zrn, each beside its source.
    const std::vector<std::string> made = {dir.Path("a.zrn"), dir.Path("b.zrn"), dir.Path("c.zrn")};
    for (const std::string& name : made)
        EXPECT_TRUE(Exists(name)) << name;

    CliResult decoded = RunCli(Args({"decode", "-t", dir.Path("back")}, made));
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    // The name a.zrn no longer shows the .txt, so the name back/a.txt has to come from inside the
    // encoded file.
    for (const std::string& source : sources)
        EXPECT_EQ(ReadBytes(dir.Path("back/" + fs::path(source).filename().string())), ReadBytes(source));
    CliResult into = RunCli(Args({"encode", "--output-dir", dir.Path("out")}, sources));
    EXPECT_EQ(into.status, 0) << into.err;
    EXPECT_TRUE(Exists(dir.Path("out/c.zrn")));
}

TEST_F(CliSources, TwoFilesAreTwoSourcesNotSourceAndDestination)
{
    // The old "encode -f a b" replaced b; now both are encoded and both stay.
    CliResult r = RunCli({"encode", "-f", sources[0], sources[1]});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(sources[1]), std::string("b.bin") + TextBytes(3000));
    EXPECT_TRUE(Exists(dir.Path("a.zrn")));
    EXPECT_TRUE(Exists(dir.Path("b.zrn")));
    // -o names the output of a single source.
    CliResult output = RunCli({"encode", "-o", dir.Path("named"), sources[1]});
    EXPECT_EQ(output.status, 0) << output.err;
    EXPECT_EQ(RunCli({"decode", "--output=" + dir.Path("named.out"), dir.Path("named")}).status, 0);
    EXPECT_EQ(ReadBytes(dir.Path("named.out")), ReadBytes(sources[1]));
}

// The hint depends on what the second operand is: -o for a missing file or a device, -t for a
// folder. Status 2 and the absent a.zrn show that the operands are checked before the first source
// is encoded.
TEST_F(CliSources, ASecondOperandThatIsNoSourceSaysHowToNameTheOutput)
{
    struct Case {
        std::string second;
        std::string said;
    } cases[] = {
        {dir.Path("new.zrn"), dir.Path("new.zrn") + ": Source file does not exist. Every operand is a SOURCE; -o " +
                                  dir.Path("new.zrn") + " names the output of " + sources[0] + "."},
        {dir.Path("out"), dir.Path("out") + ": Source is a directory, not a file. Every operand is a SOURCE; -t " +
                              dir.Path("out") + " writes the outputs into that folder."},
        {"/dev/null", "/dev/null: Source is a device. Every operand is a SOURCE; -o /dev/null names the output of " +
                          sources[0] + "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        CliResult r = RunCli({"encode", sources[0], c.second});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "zarn-cli: " + c.said + "\n");
        EXPECT_FALSE(Exists(dir.Path("a.zrn")));
    }
    EXPECT_TRUE(fs::is_empty(dir.Path("out")));
}

TEST_F(CliSources, AFailureIsReportedAndTheOthersGoOn)
{
    WriteBytes(dir.Path("out/b.zrn"), "already here");
    // The missing file and the existing out/b.zrn fail, while the sources before and after them
    // still get their outputs. The messages come in the order of the operands, and one failure is
    // enough for status 1.
    CliResult r = RunCli(Args({"encode", "-t", dir.Path("out")}, {sources[0], dir.Path("none"), sources[1], sources[2]}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zarn-cli: " + dir.Path("none") + ": Source file does not exist.\n"
                     "zarn-cli: " + dir.Path("out/b.zrn") + ": Destination file exists. Use -f to overwrite it.\n");
    EXPECT_TRUE(Exists(dir.Path("out/a.zrn")));
    EXPECT_EQ(ReadBytes(dir.Path("out/b.zrn")), "already here");
    EXPECT_TRUE(Exists(dir.Path("out/c.zrn")));
    EXPECT_TRUE(TempFilesLeft().empty());
}

TEST_F(CliSources, NoOutputIsWrittenTwiceUnderOneName)
{
    fs::create_directories(dir.Path("p"));
    fs::create_directories(dir.Path("q"));
    const std::string first = dir.Write("p/r.txt", "first\n");
    const std::string second = dir.Write("q/r.txt", "second\n");
    const std::string same = "zarn-cli: " + dir.Path("out/r.zrn") +
                             ": not written: this command has just written a file of that name\n";
    // Both sources map to out/r.zrn. -f permits replacing a file from before the run but not one
    // the run itself wrote, so both passes give the same error and keep the first source's data.
    for (bool force : {false, true}) {
        SCOPED_TRACE(force);
        fs::remove(dir.Path("out/r.zrn"));
        CliResult r = RunCli(Args({"encode", "-t", dir.Path("out")}, force ? Args({"-f"}, {first, second})
                                                                           : Args({}, {first, second})));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, same);
        ASSERT_EQ(RunCli({"decode", "-f", "-o", dir.Path("back/r.txt"), dir.Path("out/r.zrn")}).status, 0);
        EXPECT_EQ(ReadBytes(dir.Path("back/r.txt")), "first\n");
    }
    // Two encoded files that store one name.
    ASSERT_EQ(RunCli({"encode", "-o", dir.Path("x1.zrn"), first}).status, 0);
    ASSERT_EQ(RunCli({"encode", "-o", dir.Path("x2.zrn"), second}).status, 0);
    // back/r.txt is still there from the loop above: -f lets the first file replace it, and the
    // second is refused.
    CliResult decoded = RunCli({"decode", "-f", "-t", dir.Path("back"), dir.Path("x1.zrn"), dir.Path("x2.zrn")});
    EXPECT_EQ(decoded.status, 1);
    EXPECT_EQ(decoded.err, "zarn-cli: " + dir.Path("back/r.txt") +
                               ": not written: this command has just written a file of that name\n");
    EXPECT_EQ(ReadBytes(dir.Path("back/r.txt")), "first\n");
    // A file written is not read again as a later source.
    CliResult again =
        RunCli({"encode", "--no-header", "--no-compress", "-t", dir.Root(), sources[0], dir.Path("a.zrn")});
    // a.txt is written as a.zrn into the same folder, and that path is the next operand: it exists
    // as a source just because this run made it.
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find(dir.Path("a.zrn") + " was written by this command"), std::string::npos) << again.err;
}

// A descriptor that holds `text` and then ends, as `echo pw |` gives one.
int PassphrasePipe(const std::string& text)
{
    // The caller owns the returned descriptor and closes it; -1 means failure. The text is written
    // before anyone reads and has to fit the pipe's buffer.
    int fds[2];
    if (::pipe(fds) != 0 || ::write(fds[1], text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        return -1;
    ::close(fds[1]);
    return fds[0];
}

TEST_F(CliSources, OnePassphraseServesEverySource)
{
    CheapKdf cheapKdf;
    const std::vector<std::string> made = {dir.Path("out/a.zrn"), dir.Path("out/b.zrn"), dir.Path("out/c.zrn")};
    for (const char* protection : {"--no-compress", "-e"}) {
        SCOPED_TRACE(protection);
        // The pipe gives the passphrase once and then ends, so three sources can be served only if
        // the run keeps it after the first read. The decode needs a pipe of its own, as this one
        // is drained.
        const int encodeFd = PassphrasePipe("one for all\n");
        CliResult encoded = RunCli(
            Args({"encode", "-f", protection, "--passphrase-fd", std::to_string(encodeFd), "-t", dir.Path("out")},
                 sources));
        ::close(encodeFd);
        ASSERT_EQ(encoded.status, 0) << encoded.err;
        const int decodeFd = PassphrasePipe("one for all\n");
        CliResult decoded = RunCli(
            Args({"decode", "-f", "--passphrase-fd", std::to_string(decodeFd), "-t", dir.Path("back")}, made));
        ::close(decodeFd);
        ASSERT_EQ(decoded.status, 0) << decoded.err;
        for (const std::string& source : sources)
            EXPECT_EQ(ReadBytes(dir.Path("back/" + fs::path(source).filename().string())), ReadBytes(source));
    }
    // At the terminal: asked twice for encoding, once for decoding, whatever the sources.
    ScriptedConsole encoding;
    encoding.secrets = {"typed", "typed"};
    ASSERT_EQ(encoding.Run(Args({"encode", "-f", "-p", "-t", dir.Path("out")}, sources)).status, 0);
    EXPECT_EQ(encoding.prompts, (std::vector<std::string> {"Passphrase: ", "Passphrase again: "}));
    ScriptedConsole decoding;
    decoding.secrets = {"typed"};
    ASSERT_EQ(decoding.Run(Args({"test", "-p"}, made)).status, 0);
    EXPECT_EQ(decoding.prompts, (std::vector<std::string> {"Passphrase: "}));
}

TEST_F(CliSources, MessagesWithoutANameNameTheSource)
{
    const std::string pass = WritePrivate(dir, "pass", "right\n");
    const std::string wrong = WritePrivate(dir, "wrong", "wrong\n");
    ASSERT_EQ(RunCli({"encode", "--passphrase-file", pass, "-t", dir.Path("out"), sources[0]}).status, 0);
    // Encoded without a passphrase, so the wrong one below meets a file it cannot open and a file
    // that needs none.
    ASSERT_EQ(RunCli({"encode", "--no-compress", "-t", dir.Path("out"), sources[1]}).status, 0);
    CliResult r = RunCli({"decode", "--passphrase-file", wrong, "-t", dir.Path("back"), dir.Path("out/a.zrn"),
                          dir.Path("out/b.zrn")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("zarn-cli: " + dir.Path("out/a.zrn") + ": Operation failed. The Passphrase seems", 0), 0u)
        << r.err;
    // The other file takes no passphrase, but the first did: nothing more is said.
    EXPECT_EQ(r.err.find('\n') + 1, r.err.size()) << r.err;
    EXPECT_FALSE(Exists(dir.Path("back/a.txt")));
    EXPECT_EQ(ReadBytes(dir.Path("back/b.bin")), ReadBytes(sources[1]));
}

TEST_F(CliSources, TheOutputDirectoryMustBeAFolder)
{
    // A missing folder gets the system's reason.
    const std::pair<std::string, std::string> targets[] = {
        {dir.Path("nowhere"), "' cannot be used: No such file or directory\n"},
        {sources[2], "' is not a directory\n"},
    };
    for (const auto& [target, why] : targets) {
        SCOPED_TRACE(target);
        // The source is a plain text file that was never encoded, yet the message speaks of the
        // folder alone: the folder is checked first.
        CliResult r = RunCli({"decode", "-t", target, sources[0]});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "zarn-cli: output directory '" + target + why);
    }
    EXPECT_EQ(ReadBytes(sources[2]), std::string("c") + TextBytes(3000));
}

TEST_F(CliSources, DevicesAndFifosAreWrittenWithoutForce)
{
    // An existing regular file would be refused without -f; a device or a FIFO is exempt from that
    // rule.
    CliResult null = RunCli({"encode", "-o", "/dev/null", sources[0]});
    EXPECT_EQ(null.status, 0) << null.err;
    const std::string fifo = dir.Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reader is there first: a FIFO is opened without waiting for one.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // Without header and compression the FIFO must carry the source itself. Its 3005 bytes fit the
    // pipe's buffer, so the run can finish before the read below, in the same thread, begins.
    CliResult piped = RunCli({"encode", "--no-compress", "--no-header", "-o", fifo, sources[1]});
    std::string read(10000, '\0');
    const ssize_t n = ::read(reader, read.data(), read.size());
    ::close(reader);
    read.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(read, ReadBytes(sources[1]));
    // A finished file renamed over the FIFO would have left a regular file here.
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
    // A folder is no output.
    CliResult folder = RunCli({"encode", "-o", dir.Path("out"), sources[0]});
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.err, "zarn-cli: " + dir.Path("out") + " is a directory; -t DIR writes into a folder\n");
}

TEST_F(CliSources, VerboseSaysOneLinePerSourceAndQuietOnlyFailures)
{
    // "c" is a relative name, not sources[2], and does not exist in the current folder: that is
    // the failure wanted beside the success.
    CliResult verbose = RunCli({"encode", "-v", "--no-compress", "--no-header", "-t", dir.Path("out"), sources[0], "c"});
    EXPECT_EQ(verbose.status, 1);
    // The rate in MB/s varies, so the line is compared from both ends around it. Without header
    // and compression 3005 bytes stay 3005, hence 100.0%.
    const std::string line = sources[0] + " -> " + dir.Path("out/a.zrn") + ": 3005 -> 3005 bytes (100.0%), ";
    EXPECT_EQ(verbose.err.rfind(line, 0), 0u) << verbose.err;
    const std::string rest = " MB/s\nzarn-cli: c: Source file does not exist.\n";
    // Sizes are unsigned, so with a shorter text the subtraction below would wrap round.
    ASSERT_GE(verbose.err.size(), rest.size());
    EXPECT_EQ(verbose.err.substr(verbose.err.size() - rest.size()), rest) << verbose.err;
    EXPECT_EQ(std::count(verbose.err.begin(), verbose.err.end(), '\n'), 2);
    const std::string loose = dir.Write("loose", "pw\n");
    ::chmod(loose.c_str(), 0644);
    CliResult warned = RunCli({"encode", "-f", "--passphrase-file", loose, "-t", dir.Path("out"), sources[0]});
    EXPECT_NE(warned.err.find("can be read by others"), std::string::npos);
    // The same loose file as before: -q silences the warning but not the work, and the status
    // stays 0.
    CliResult quiet = RunCli({"encode", "-f", "-q", "--passphrase-file", loose, "-t", dir.Path("out"), sources[0]});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
}

} // namespace
} // namespace zarn::test
