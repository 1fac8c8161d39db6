/*
 * Drives encode, decode and info and compares the exit status, the text on standard error and the
 * files left behind. In most tests a source is written into a TestDir, encoded, decoded again and
 * compared with the source. RunCli and ScriptedConsole take the arguments directly, the latter
 * with answers queued for its prompts; the CliBinary tests start the built program through fork or
 * the shell and are skipped when it is not there. Failing runs are also checked for outputs and
 * temporary files that must not remain.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CliRun.h"
#include "codec/Constants.h"
#include "support/FaultyFiles.h"
#include "support/TestFiles.h"

namespace zarn::test {
namespace {

using Args = std::vector<std::string>;

// 80000 bytes in all: compressible text on both sides of a random middle, so one source has parts
// that shrink and a part that does not.
std::string MixedBytes() { return TextBytes(40000) + RandomBytes(35000) + TextBytes(5000); }

// Sixteen runs, one for each setting of four switches, all over the same two paths; -f lets a run
// replace what the one before it left. Every decode gets the passphrase file, so a passphrase that
// is not needed must not make a decode fail.
TEST(CliRoundTrip, EveryOptionCombinationDecodesToTheSource)
{
    TestDir dir;
    const std::string data = MixedBytes();
    const std::string source = dir.Write("source.dat", data);
    const std::string passFile = WritePrivate(dir, "pass", "open sesame\n");
    for (bool compress : {true, false})
        for (bool scramble : {true, false})
            for (bool uuencode : {true, false})
                for (bool header : {true, false}) {
                    Args encode = {"encode", "-f", compress ? "-c" : "--no-compress",
                                   header ? "--header" : "--no-header"};
                    if (uuencode)
                        encode.push_back("-u");
                    if (scramble)
                        encode.insert(encode.end(), {"--passphrase-file", passFile});
                    SCOPED_TRACE(::testing::PrintToString(encode));
                    encode.insert(encode.end(), {"-o", dir.Path("encoded"), source});
                    CliResult encoded = RunCli(encode);
                    ASSERT_EQ(encoded.status, 0) << encoded.err;
                    EXPECT_EQ(encoded.err, "");

                    CliResult decoded = RunCli({"decode", "-f", "--passphrase-file", passFile, "-o",
                                                dir.Path("decoded"), dir.Path("encoded")});
                    // True in the last of the sixteen runs alone. Decode must refuse that file
                    // with status 1, and a refused run has no result to compare.
                    if (!compress && !scramble && !header && !uuencode) {
                        // A plain copy: nothing tells it apart from any other file.
                        EXPECT_EQ(ReadBytes(dir.Path("encoded")), data);
                        EXPECT_EQ(decoded.status, 1);
                    } else {
                        EXPECT_EQ(decoded.status, 0) << decoded.err;
                        EXPECT_EQ(ReadBytes(dir.Path("decoded")), data);
                    }
                    EXPECT_EQ(ReadBytes(source), data);
                    EXPECT_TRUE(TempFilesLeft().empty());
                }
}

// A descriptor that yields `text` and then ends.
class PipeWith {
public:
    // The whole text goes in before anyone reads, so it must fit the pipe's buffer or the
    // constructor would block. Closing the write end lets the reader see the end after the text.
    // If pipe fails, read_ stays -1.
    explicit PipeWith(const std::string& text)
    {
        int fds[2];
        if (::pipe(fds) == 0) {
            read_ = fds[0];
            if (::write(fds[1], text.data(), text.size()) != static_cast<ssize_t>(text.size()))
                ADD_FAILURE() << "pipe write";
            ::close(fds[1]);
        }
    }
    ~PipeWith() { ::close(read_); }
    std::string Fd() const { return std::to_string(read_); }

private:
    int read_ = -1;
};

// The passphrase is ten bytes, and its trailing space counts. The line ending and anything after
// the first line do not, so each of the four ways to hand it over must open the file that was
// encoded from the prompts.
TEST(CliPassphrase, FileDescriptorAndTerminalGiveTheSamePassphrase)
{
    TestDir dir;
    const std::string data = MixedBytes();
    const std::string source = dir.Write("in.dat", data);
    ScriptedConsole asked;
    asked.secrets = {"two words ", "two words "};
    CliResult encoded = asked.Run({"encode", "-o", dir.Path("e.zrn"), "-p", source});
    ASSERT_EQ(encoded.status, 0) << encoded.err;
    EXPECT_EQ(asked.prompts, (Args {"Passphrase: ", "Passphrase again: "}));

    const std::string crlf = WritePrivate(dir, "crlf", "two words \r\nsecond line\n");
    const std::string bare = WritePrivate(dir, "bare", "two words ");
    // Good for one run: what was read from a pipe is gone, so a second case with this descriptor
    // would not find the passphrase.
    PipeWith pipe("two words \nmore");
    ScriptedConsole terminal;
    terminal.secrets = {"two words "};
    for (Args how : {Args {"--passphrase-file", crlf}, Args {"--passphrase-file", bare},
                     Args {"--passphrase-fd", pipe.Fd()}, Args {"-p"}}) {
        SCOPED_TRACE(::testing::PrintToString(how));
        Args decode = {"decode", "-f"};
        decode.insert(decode.end(), how.begin(), how.end());
        decode.insert(decode.end(), {"-o", dir.Path("out"), dir.Path("e.zrn")});
        CliResult r = how[0] == "-p" ? terminal.Run(decode) : RunCli(decode);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadBytes(dir.Path("out")), data);
    }
    EXPECT_EQ(terminal.prompts, (Args {"Passphrase: "}));
}

TEST(CliPassphrase, WarnsWhenOthersMayReadTheFile)
{
    TestDir dir;
    const std::string source = dir.Write("in.dat", "data");
    const std::string pass = dir.Write("pass", "secret\n");
    // A read bit for the group (0640) or for others (0604) is enough for the warning, which quotes
    // the mode in octal. An empty warning means that nothing may appear on standard error. The run
    // succeeds either way.
    struct Case {
        mode_t mode;
        std::string warning;
    } cases[] = {
        {0600, ""},
        {0400, ""},
        {0640, "(mode 0640)"},
        {0604, "(mode 0604)"},
        {0644, "(mode 0644)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(::chmod(pass.c_str(), c.mode), 0);
        CliResult r = RunCli({"encode", "-o", dir.Path("e.zrn"), "-f", "--passphrase-file", pass, source});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, c.warning.empty() ? ""
                                           : "zarn-cli: warning: the passphrase file " + pass +
                                                 " can be read by others " + c.warning +
                                                 "; 'chmod 600' keeps it private\n");
    }
    ASSERT_EQ(::chmod(pass.c_str(), 0600), 0);
    CliResult back = RunCli({"decode", "-o", dir.Path("out"), "-f", "--passphrase-file", pass, dir.Path("e.zrn")});
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(ReadBytes(dir.Path("out")), "data");
}

// While zarn-cli runs it is marked not dumpable: no core file and no debugger
// of the same user can read a passphrase or the data. The kernel then gives
// its /proc entries to root, which shows from outside for a run as another user.
TEST(CliBinary, RunsNotDumpable)
{
    const std::string cli = std::string(ZARN_BINARY_DIR) + "/cli/zarn-cli";
    if (!Exists(cli))
        GTEST_SKIP() << "zarn-cli is not built";
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run zarn-cli as another user";
    ::alarm(30);
    const uid_t nobody = 65534;
    // The build may lie in a folder only its owner may enter: the other user runs
    // a copy in a folder of its own under /tmp, with a private TMPDIR there.
    std::string folder = "/tmp/zarn-binary-XXXXXX";
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    // Removes the folder however the test is left, since GTEST_SKIP, FAIL and the ASSERT macros
    // return early. It is made after mkdtemp has filled in the XXXXXX, so it copies the final
    // name.
    struct Removed {
        std::string path;
        ~Removed() { std::filesystem::remove_all(path); }
    } removed {folder};
    // The kernel names a process after the file it was started from, and the loop below looks for
    // this name.
    const std::string copy = folder + "/zarn-cli";
    const std::string tmp = folder + "/tmp";
    std::filesystem::copy_file(cli, copy);
    ASSERT_EQ(::chmod(copy.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(tmp.c_str(), 0700), 0);
    ASSERT_EQ(::chown(tmp.c_str(), nobody, nobody), 0);
    // mkdtemp gives the folder mode 0700; 0711 lets the other user reach the copy and tmp without
    // listing the folder.
    ASSERT_EQ(::chmod(folder.c_str(), 0711), 0);
    // Becomes the child's standard input. While the parent holds the write end open and writes
    // nothing, the child blocks in its read and can be looked at.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child has to close its own copy of the write end, or its input would never end.
    if (child == 0) {
        ::dup2(fds[0], 0);
        ::close(fds[1]);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, 1);
        // The group goes first: once setuid has given up root, setgid would be refused. Leaving
        // for / avoids a working directory the new user may not enter. Status 126 makes the test
        // fail, while the parent takes 125 as a reason to skip.
        if (::chdir("/") != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(126);
        if (::access(copy.c_str(), X_OK) != 0)
            ::_exit(125);
        ::setenv("TMPDIR", tmp.c_str(), 1);
        ::execl(copy.c_str(), copy.c_str(), "info", "-", static_cast<char*>(nullptr));
        ::_exit(125);
    }
    ::close(fds[0]);
    // Once it waits for standard input, its main has begun.
    const std::string proc = "/proc/" + std::to_string(child);
    bool waiting = false;
    int early = 0;
    // At most 4000 looks 2 ms apart, about 8 seconds, well within the 30 of the alarm.
    for (int tries = 0; tries < 4000 && !waiting; ++tries) {
        // Reaps a child that ended too soon instead of looking on in vain. The alarm is cancelled
        // on the way out, as it would otherwise end the test program during a later test.
        if (::waitpid(child, &early, WNOHANG) == child) {
            ::close(fds[1]);
            ::alarm(0);
            if (WIFEXITED(early) && WEXITSTATUS(early) == 125)
                GTEST_SKIP() << "uid " << nobody << " cannot run a program in " << folder << " (noexec?)";
            FAIL() << "zarn-cli ended before reading: " << early;
        }
        std::ifstream in(proc + "/status");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The name rules out the forked test program before its execl; state S means that the
        // process sleeps, as it does in a blocking read.
        waiting = text.find("Name:\tzarn-cli") != std::string::npos && text.find("State:\tS") != std::string::npos;
        if (!waiting)
            ::usleep(2000);
    }
    struct stat st {};
    EXPECT_TRUE(waiting);
    EXPECT_EQ(::stat((proc + "/status").c_str(), &st), 0);
    // A dumpable process of uid 65534 would show 65534 as the owner here, so owner 0 is what
    // proves the mark.
    EXPECT_EQ(st.st_uid, 0u);
    ::close(fds[1]);
    int wstatus = 0;
    ASSERT_EQ(::waitpid(child, &wstatus, 0), child);
    EXPECT_TRUE(WIFEXITED(wstatus)) << wstatus;
    ::alarm(0);
}

// Each case ends with its own message and leaves no output. Status 2 stands here for a passphrase
// file that cannot be read or a passphrase that was not given, 1 for the other cases. The last
// case has a terminal and still fails: without -p the passphrase is not asked for.
TEST(CliPassphrase, UnusablePassphrasesStopBeforeAnythingIsWritten)
{
    TestDir dir;
    const std::string source = dir.Write("in.dat", MixedBytes());
    const std::string right = WritePrivate(dir, "right", "right\n");
    ASSERT_EQ(RunCli({"encode", "-o", dir.Path("e.zrn"), "--passphrase-file", right, source}).status, 0);
    const std::string wrong = WritePrivate(dir, "wrong", "wrong\n");
    const std::string empty = WritePrivate(dir, "empty", "\n");
    const std::string longer = WritePrivate(dir, "long", std::string(31, 'x'));
    const std::string wrongText =
        "zarn-cli: " + dir.Path("e.zrn") + ": Operation failed. The Passphrase seems to be wrong. Please note that the Passphrase is "
        "case-sensitive and that all spaces, whether trailing or within the phrase, are significant.\n";
    struct Case {
        Args args;
        Args secrets;
        bool terminal;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {{"encode", "-p", source}, {"one", "two"}, true, 1, "zarn-cli: the two passphrases differ\n"},
        {{"encode", "-p", source}, {}, false, 1, "zarn-cli: no terminal to ask for the passphrase on\n"},
        {{"encode", "--passphrase-file", empty, source}, {}, true, 1, "zarn-cli: the passphrase is empty\n"},
        {{"encode", "--passphrase-file", longer, source}, {}, true, 1,
         "zarn-cli: the passphrase is longer than 30 bytes\n"},
        {{"encode", "--passphrase-file", dir.Path("none"), source}, {}, true, 2,
         "zarn-cli: passphrase file '" + dir.Path("none") +
             "' cannot be read: No such file or directory\nTry 'zarn-cli --help'.\n"},
        {{"decode", "--passphrase-file", wrong, dir.Path("e.zrn")}, {}, true, 1, wrongText},
        {{"decode", dir.Path("e.zrn")}, {}, true, 2,
         "zarn-cli: " + dir.Path("e.zrn") +
             " is scrambled: give its passphrase with --passphrase-file, --passphrase-fd or -p\n"},
    };
    TestDir out;
    InDirectory cwd(out.Root());
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        ScriptedConsole console;
        console.hasTerminal = c.terminal;
        console.secrets.assign(c.secrets.begin(), c.secrets.end());
        CliResult r = console.Run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        // The two places a default output would go: encode puts in.zrn beside its source, decode
        // puts in.dat into the current folder, which is out.
        EXPECT_FALSE(Exists(dir.Path("in.zrn")));
        EXPECT_FALSE(Exists(out.Path("in.dat")));
        EXPECT_TRUE(TempFilesLeft().empty());
    }
}

TEST(CliDecode, UuencodedPlainFileIsUudecodedUnderItsBeginLineName)
{
    TestDir dir;
    const std::string data = RandomBytes(10000);
    const std::string source = dir.Write("payload.bin", data);
    ASSERT_EQ(RunCli({"encode", "-o", dir.Path("p.uu"), "-u", "--no-compress", "--no-header", source}).status, 0);
    std::string text = ReadBytes(dir.Path("p.uu"));
    // rfind at position 0 asks whether the text starts this way. It is an ASSERT because the next
    // step cuts off exactly these 21 characters to put another name before the same data.
    ASSERT_EQ(text.rfind("begin 644 payload.bin", 0), 0u);
    dir.Write("evil.uu", "begin 644 ../../evil.bin" + text.substr(std::string("begin 644 payload.bin").size()));

    TestDir out;
    InDirectory cwd(out.Root());
    for (const char* name : {"p.uu", "evil.uu"}) {
        CliResult r = RunCli({"decode", dir.Path(name)});
        EXPECT_EQ(r.status, 0) << r.err;
    }
    EXPECT_EQ(ReadBytes(out.Path("payload.bin")), data);
    // Just the last part of ../../evil.bin serves as the name, so the file lands in the current
    // folder like the other one.
    EXPECT_EQ(ReadBytes(out.Path("evil.bin")), data);
    EXPECT_FALSE(Exists(dir.Path("../evil.bin")));
}

TEST(CliTransfer, FailedReadWritesNoDestination)
{
    const struct {
        std::string data;
        int failingRead;
        const char* threads;
    } cases[] = {
        {MixedBytes(), 3, "1"},                  // the first read after the probe
        {RandomBytes(4 << 20, 8), 7, "8"},       // one of many reads going on at once
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.threads);
        TestDir dir;
        const std::string source = dir.Write("in.dat", c.data);
        FaultyFiles faults;
        faults.Fail(FileOp::Read, c.failingRead, "in.dat");
        CliResult r = RunCli({"encode", "-T", c.threads, "-o", dir.Path("out.zrn"), source});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "zarn-cli: Operation failed. Error while reading from " + source + ".\n");
        EXPECT_FALSE(Exists(dir.Path("out.zrn")));
        EXPECT_EQ(ReadBytes(source), c.data);
        EXPECT_TRUE(TempFilesLeft().empty());
    }
}

TEST(CliTransfer, DamagedDataFailsTheCheckAndWritesNoDestination)
{
    TestDir dir;
    // Random bytes do not shrink, so they are stored as they are. That lets a changed byte get
    // through decompression and leaves it to the stored check to find it.
    const std::string source = dir.Write("in.dat", RandomBytes(40000, 5));
    ASSERT_EQ(RunCli({"encode", "-o", dir.Path("in.zrn"), source}).status, 0);
    // The last bytes are literals of a stored block: the data decompresses, changed.
    std::string bytes = ReadBytes(dir.Path("in.zrn"));
    bytes[bytes.size() - 3] ^= 0x40;
    WriteBytes(dir.Path("in.zrn"), bytes);
    CliResult r = RunCli({"decode", "-o", dir.Path("out.dat"), dir.Path("in.zrn")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zarn-cli: " + dir.Path("in.zrn") +
                         ": Operation failed. The file is damaged: its data does not match the check stored in it.\n");
    EXPECT_FALSE(Exists(dir.Path("out.dat")));
    EXPECT_TRUE(TempFilesLeft().empty());
}

TEST(CliBinary, PipesThroughTheRealProcess)
{
    TestDir dir;
    const std::string data = MixedBytes();
    const std::string source = dir.Write("in.dat", data);
    const std::string cli = std::string(ZARN_BINARY_DIR) + "/cli/zarn-cli";
    if (!Exists(cli))
        GTEST_SKIP() << "zarn-cli is not built";
    const std::string pass = WritePrivate(dir, "pass", "pipe pass\n");
    // The shell reports the status of the last command in a pipeline, here decode. A failing
    // encode shows through the decode it feeds or through the comparison of the files.
    std::string command = "cat '" + source + "' | '" + cli + "' encode -u --passphrase-file '" + pass + "' - | '" +
                          cli + "' decode --passphrase-file '" + pass + "' - > '" + dir.Path("out") + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadBytes(dir.Path("out")), data);
    // std::system returns a wait status, from which WEXITSTATUS takes the exit code: 2 for an
    // unknown command, 1 for a file that was never encoded.
    EXPECT_EQ(WEXITSTATUS(std::system(("'" + cli + "' bogus 2>/dev/null").c_str())), 2);
    EXPECT_EQ(WEXITSTATUS(std::system(("'" + cli + "' decode '" + source + "' 2>/dev/null").c_str())), 1);
}

} // namespace
} // namespace zarn::test

namespace zarn::test {
namespace {

// A result sent to standard output that is a file gets its check, as any file does.
TEST(CliBinary, StandardOutputThatIsAFileGetsTheCheck)
{
    TestDir dir;
    const std::string cli = std::string(ZARN_BINARY_DIR) + "/cli/zarn-cli";
    if (!Exists(cli))
        GTEST_SKIP() << "zarn-cli is not built";
    const std::string data = TextBytes(100000);
    const std::string source = dir.Write("in.txt", data);
    // Once in binary form and once as uuencoded text. The second pass reuses out.zrn, which the
    // shell's > empties first, and back, which -f lets decode replace.
    for (const char* options : {"", "-u"}) {
        SCOPED_TRACE(options);
        const std::string out = dir.Path("out.zrn");
        std::string command = "'" + cli + "' encode -q " + options + " - < '" + source + "' > '" + out + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        ASSERT_EQ(std::system(("'" + cli + "' info '" + out + "' > '" + dir.Path("info") + "'").c_str()), 0);
        EXPECT_NE(ReadBytes(dir.Path("info")).find("CRC-32"), std::string::npos) << ReadBytes(dir.Path("info"));
        ASSERT_EQ(std::system(("'" + cli + "' decode -q -f -o '" + dir.Path("back") + "' '" + out + "'").c_str()), 0);
        EXPECT_EQ(ReadBytes(dir.Path("back")), data);
    }
}

} // namespace
} // namespace zarn::test
