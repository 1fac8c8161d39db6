/*
 * Runs the encode, decode and info commands on files, pipes and scripted standard streams, and
 * checks exit status, exact messages and the bytes left behind. Tests usually encode into a
 * TestDir first and hand the result to a second run, so the first status is often an ASSERT. With
 * --no-compress the payload after HeaderSize equals the source, which lets it be compared
 * directly. InDirectory changes the working folder where default or relative names matter, and
 * FaultyFiles makes a chosen file operation fail while it is in scope. Failure tests also look for
 * partial results and temporary files.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "CliRun.h"
#include "codec/Constants.h"
#include "app/PipelineFixture.h"
#include "support/FaultyFiles.h"
#include "support/TestFiles.h"

namespace zarn::test {
namespace {

namespace fs = std::filesystem;

TEST(CliTransfer, DefaultNamesAreTheProposedAndTheStoredName)
{
    TestDir dir;
    fs::create_directory(dir.Path("elsewhere"));
    std::string data = TextBytes(1000);
    std::string source = dir.Write("a.tar.gz", data);

    // Without -o the result lands beside the source, with the last extension replaced: a.tar.gz
    // gives a.tar.zrn. The full name is kept in the header for decoding.
    CliResult encoded = RunCli({"encode", "--no-compress", source});
    EXPECT_EQ(encoded.status, 0) << encoded.err;
    EXPECT_EQ(encoded.err, "");
    EXPECT_EQ(encoded.out, "");
    ASSERT_EQ(ReadBytes(dir.Path("a.tar.zrn")).size(), HeaderSize + data.size());

    // Decoding without -o writes to the working folder, not beside the archive. From `elsewhere`
    // the stored name a.tar.gz is free, while beside the archive it would meet the source.
    InDirectory cwd(dir.Path("elsewhere"));
    CliResult decoded = RunCli({"decode", dir.Path("a.tar.zrn")});
    EXPECT_EQ(decoded.status, 0) << decoded.err;
    EXPECT_EQ(ReadBytes(dir.Path("elsewhere/a.tar.gz")), data);
    EXPECT_EQ(ReadBytes(source), data);
    EXPECT_TRUE(TempFilesLeft().empty());
}

TEST(CliTransfer, HeaderQuestionIsAnsweredByTheOptions)
{
    TestDir dir;
    std::string data = RandomBytes(5000);
    std::string source = dir.Write("in.bin", data);
    CliResult withHeader = RunCli({"encode", "-o", dir.Path("with"), "--no-compress", source});
    CliResult without = RunCli({"encode", "-o", dir.Path("without"), "--no-compress", "--no-header", source});
    EXPECT_EQ(withHeader.status, 0);
    EXPECT_EQ(without.status, 0);
    EXPECT_EQ(ReadBytes(dir.Path("with")).substr(0, 4), "ZARN");
    EXPECT_EQ(ReadBytes(dir.Path("with")).substr(HeaderSize), data);
    // Without a header the output is the bare data, so nothing in it tells decode what it is.
    EXPECT_EQ(ReadBytes(dir.Path("without")), data);
}

TEST(CliTransfer, RefusesWrongKindsOfSource)
{
    TestDir dir;
    std::string plain = dir.Write("plain.txt", "just text\n");
    ASSERT_EQ(RunCli({"encode", "-o", dir.Path("p.zrn"), "--no-compress", plain}).status, 0);

    CliResult decodePlain = RunCli({"decode", "-o", dir.Path("out"), plain});
    EXPECT_EQ(decodePlain.status, 1);
    EXPECT_EQ(decodePlain.err, "zarn-cli: " + plain + " has no ZARN header and is not uuencoded: there is nothing to decode\n");
    CliResult encodeEncoded = RunCli({"encode", "-o", dir.Path("out"), dir.Path("p.zrn")});
    EXPECT_EQ(encodeEncoded.status, 1);
    EXPECT_EQ(encodeEncoded.err, "zarn-cli: " + dir.Path("p.zrn") +
                                     " carries a ZARN header already; 'zarn-cli decode' decodes it\n");
    CliResult missing = RunCli({"encode", "-o", dir.Path("out"), dir.Path("none")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "zarn-cli: " + dir.Path("none") + ": Source file does not exist.\n");
    // An empty destination is an error of the command line and gives status 2, while the refusals
    // that depend on the files themselves give 1.
    CliResult noDestination = RunCli({"encode", "-o", "", plain});
    EXPECT_EQ(noDestination.status, 2);
    EXPECT_EQ(noDestination.err, "zarn-cli: Oops! Please specify destination file.\n");
    CliResult directory = RunCli({"decode", "-o", dir.Path("out"), dir.Root()});
    EXPECT_EQ(directory.status, 1);
    EXPECT_EQ(directory.err, "zarn-cli: " + dir.Root() + ": Source is a directory, not a file.\n");
    // Every refused run that named a destination used this same path, so one check at the end
    // covers them all.
    EXPECT_FALSE(Exists(dir.Path("out")));
}

TEST(CliTransfer, RefusesDevicesAsSource)
{
    ::alarm(30);  // reading /dev/zero would never end
    TestDir dir;
    fs::create_symlink("/dev/zero", dir.Path("zero-link"));
    // One device never ends and the other is empty at once. Both must get the same refusal, so the
    // answer cannot depend on what reading them yields.
    for (const std::string device : {"/dev/zero", "/dev/null"}) {
        for (const char* command : {"encode", "decode", "info"}) {
            SCOPED_TRACE(device + " " + command);
            // info writes no destination, so it is run without -o.
            CliResult r = std::string(command) == "info" ? RunCli({command, device})
                                                         : RunCli({command, "-o", dir.Path("out"), device});
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "zarn-cli: " + device + ": Source is a device; a source is a file, a pipe or standard input.\n");
            EXPECT_EQ(r.out, "");
            EXPECT_FALSE(Exists(dir.Path("out")));
        }
    }
    // The link's own name says nothing of a device; the kind has to be taken from what the link
    // leads to.
    CliResult throughLink = RunCli({"encode", "-o", dir.Path("out"), dir.Path("zero-link")});
    EXPECT_EQ(throughLink.status, 1);
    EXPECT_NE(throughLink.err.find("Source is a device"), std::string::npos);
    ::alarm(0);
}

TEST(CliTransfer, UnknownFormatFailsWithoutAnOutcome)
{
    TestDir dir;
    std::string source = dir.Write("in.txt", "data");
    // A valid file is made first and a single byte of it changed, so the format identifier is the
    // only thing decode can object to.
    ASSERT_EQ(RunCli({"encode", "-o", dir.Path("v2.zrn"), "--no-compress", source}).status, 0);
    std::string bytes = ReadBytes(dir.Path("v2.zrn"));
    bytes[5] = 2;  // FormatId
    WriteBytes(dir.Path("v2.zrn"), bytes);
    CliResult r = RunCli({"decode", "-o", dir.Path("out"), dir.Path("v2.zrn")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zarn-cli: " + dir.Path("v2.zrn") + ": Cannot handle this file. The file format identifier is unknown to me. Most "
                     "likely, it has been created by a newer program version.\n");
    EXPECT_FALSE(Exists(dir.Path("out")));
}

TEST(CliTransfer, NamesFromInsideTheFileAreShownSafely)
{
    TestDir dir;
    std::string source = dir.Write("in.txt", "data");
    // ESC ]0; up to BEL is the terminal sequence that sets the window title. Printed as it stands,
    // this name would act on the user's terminal instead of being shown.
    std::string named = dir.Write("\x1b]0;x\x07name", "data");
    ASSERT_EQ(RunCli({"encode", "-o", source + ".zrn", "--no-compress", named}).status, 0);
    InDirectory cwd(dir.Root());
    // Control bytes of a stored name become '_' in the file name.
    dir.Write("_]0;x_name", "old");
    // The file "_]0;x_name" already exists, so decode fails and has to print the name it derived.
    // That one message shows both the file name chosen and that no control byte reaches the
    // terminal.
    CliResult r = RunCli({"decode", source + ".zrn"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zarn-cli: _]0;x_name: Destination file exists. Use -f to overwrite it.\n");
    // A stored name that names nothing gives the source's name without its extension.
    ASSERT_EQ(RunCli({"encode", "-o", dir.Path("dots.zrn"), "--no-compress", "-f", named}).status, 0);
    std::string bytes = ReadBytes(dir.Path("dots.zrn"));
    // A dot is 0x2E and its inverse 0xD1, so two of them spell "..". With 39 zeros the replacement
    // is 41 bytes long, exactly the name field at offset 16, and the fields after it keep their
    // places.
    bytes.replace(16, 41, "\xD1\xD1" + std::string(39, '\0'));  // the stored name "..", inverted
    WriteBytes(dir.Path("dots.zrn"), bytes);
    // ".." would name the parent folder, so it is not used and dots.zrn decodes to dots.
    CliResult dots = RunCli({"decode", dir.Path("dots.zrn")});
    EXPECT_EQ(dots.status, 0) << dots.err;
    EXPECT_EQ(ReadBytes(dir.Path("dots")), "data");
}

// Messages name files as they were typed, relative names staying relative.
TEST(CliTransfer, MessagesNamePathsAsTyped)
{
    TestDir dir;
    dir.Write("in.txt", "data");
    dir.Write("file", "not a folder");
    dir.Write("in.zrn", "old");
    // The names in the cases are relative and resolve only from inside the test folder. An
    // absolute path in a message would show that the program had rewritten what was typed.
    InDirectory cwd(dir.Root());
    // The files made above set up each failure: in.zrn is already there, gone.txt is not, and
    // `file` is a regular file, so nothing can be created below it.
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {"Exists", {"encode", "in.txt"}, "zarn-cli: in.zrn: Destination file exists. Use -f to overwrite it.\n"},
        {"Missing", {"encode", "gone.txt"}, "zarn-cli: gone.txt: Source file does not exist.\n"},
        {"CannotCreate", {"encode", "-o", "file/out.zrn", "in.txt"},
         "zarn-cli: in.txt: Operation failed. Error creating file file/out.zrn. Not a directory.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunCli(c.args).err, c.err);
    }
}

TEST(CliTransfer, NeverOverwritesWithoutForce)
{
    TestDir dir;
    std::string source = dir.Write("in.txt", "new data");
    std::string dest = dir.Write("out.zrn", "old data");
    CliResult refused = RunCli({"encode", "-o", dest, "--no-compress", source});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "zarn-cli: " + dest + ": Destination file exists. Use -f to overwrite it.\n");
    EXPECT_EQ(ReadBytes(dest), "old data");
    // A check that follows the link finds no file at its target and would let the write through,
    // creating `nowhere`. The link itself has to count as an existing destination.
    fs::create_symlink(dir.Path("nowhere"), dir.Path("dangling"));
    EXPECT_EQ(RunCli({"encode", "-o", dir.Path("dangling"), "--no-compress", source}).status, 1);
    EXPECT_FALSE(Exists(dir.Path("nowhere")));

    CliResult forced = RunCli({"encode", "-o", dest, "--no-compress", "-f", source});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(ReadBytes(dest).substr(HeaderSize), "new data");
}

TEST(CliTransfer, SourceAndDestinationMustBeDifferentFiles)
{
    TestDir dir;
    std::string source = dir.Write("in.txt", "precious");
    fs::create_hard_link(source, dir.Path("hard"));
    fs::create_symlink(source, dir.Path("soft"));
    InDirectory cwd(dir.Root());
    // The same file is reached by its own path, a relative path, a hard link and a symbolic link.
    // Comparing names would catch only the first, so the files themselves must be compared. -f
    // does not lift this refusal, as writing would destroy the source.
    for (std::string dest : {source, std::string("./in.txt"), dir.Path("hard"), dir.Path("soft")}) {
        SCOPED_TRACE(dest);
        CliResult r = RunCli({"encode", "-o", dest, "--no-compress", "--no-header", "-f", source});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "zarn-cli: Oops! Source and destination file names are the same.\n");
        EXPECT_EQ(ReadBytes(source), "precious");
    }
}

// What is read from a pipe is gone, so a program that opened its source once to look at the header
// and again to encode would lose data or hang.
TEST(CliTransfer, NamedPipeSourceIsReadOnce)
{
    TestDir dir;
    const std::string fifo = dir.Path("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string data = TextBytes(1000);
    std::atomic<bool> done = false;
    std::thread writer([&] {
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        // If the reader has gone, write raises SIGPIPE in the writing thread and would end the
        // whole test program. Blocked, it leaves write to return an error.
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        // This open waits until the program opens the pipe for reading, so the thread may start
        // before RunCli does.
        int fd = ::open(fifo.c_str(), O_WRONLY);
        if (fd >= 0) {
            ssize_t ignored = ::write(fd, data.data(), data.size());
            (void)ignored;
            ::close(fd);
        }
        // A later open of the pipe finds it ended instead of waiting for ever.
        while (!done) {
            // With O_NONBLOCK the open fails at once while nobody reads. If the program does open
            // the pipe again, the open succeeds and the close gives that reader an end of file.
            int again = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (again >= 0)
                ::close(again);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    CliResult r = RunCli({"encode", "-o", dir.Path("out.zrn"), "--no-compress", fifo});
    // The writer loops until it sees this flag, so it has to be set before join, or join would
    // never return.
    done = true;
    writer.join();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(dir.Path("out.zrn")).substr(HeaderSize), data);
    EXPECT_TRUE(TempFilesLeft().empty());
}

TEST(CliTransfer, StandardInputToStandardOutput)
{
    std::string data = RandomBytes(70000);
    CliResult encoded = RunCli({"encode", "--no-compress", "-m", "piped", "-"}, data);
    ASSERT_EQ(encoded.status, 0) << encoded.err;
    EXPECT_EQ(encoded.err, "");
    ASSERT_EQ(encoded.out.size(), HeaderSize + data.size());
    EXPECT_EQ(encoded.out.substr(HeaderSize), data);

    CliResult info = RunCli({"info", "-"}, encoded.out);
    EXPECT_NE(info.out.find("stored name:  \n"), std::string::npos) << info.out;
    // Standard input has no name to store, so all 41 bytes of the name field stay zero, and info
    // shows the field as blank.
    EXPECT_EQ(encoded.out.substr(16, 41), std::string(41, '\0'));
    EXPECT_NE(info.out.find("message:      piped\n"), std::string::npos);

    TestDir dir;
    CliResult decoded = RunCli({"decode", "-o", dir.Path("back"), "-"}, encoded.out);
    EXPECT_EQ(decoded.status, 0) << decoded.err;
    // With -o naming a file, nothing of the decoded data may go to standard output as well.
    EXPECT_EQ(decoded.out, "");
    EXPECT_EQ(ReadBytes(dir.Path("back")), data);
    CliResult toStdout = RunCli({"decode", "-o", "-", "-"}, encoded.out);
    EXPECT_EQ(toStdout.out, data);
    EXPECT_TRUE(TempFilesLeft().empty());
}

TEST(CliTransfer, FailedWriteOfStandardOutputIsReported)
{
    ScriptedConsole console("some data");
    // A stream with badbit set refuses every write, as a full disk or a closed pipe behind
    // standard output would.
    console.Out().setstate(std::ios::badbit);
    CliResult r = console.Run({"encode", "--no-compress", "-"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zarn-cli: standard input: Operation failed. Error while writing to standard output.\n");
    EXPECT_TRUE(TempFilesLeft().empty());
}

TEST(CliTransfer, FailedFinalCopyLeavesNoPartialDestination)
{
    TestDir dir;
    std::string data = RandomBytes(70000);
    std::string source = dir.Write("in.bin", data);
    FaultyFiles faults;
    faults.Fail(FileOp::Write, 1, ".new");  // the new file written beside out.zrn
    CliResult r = RunCli({"encode", "-o", dir.Path("out.zrn"), "--no-compress", source});
    EXPECT_EQ(r.status, 1);
    // The message names the destination the user asked for, not the ".new" file on which the write
    // failed.
    EXPECT_EQ(r.err,
              "zarn-cli: " + source + ": Operation failed. Error while writing to " + dir.Path("out.zrn") + ".\n");
    EXPECT_FALSE(Exists(dir.Path("out.zrn")));
    EXPECT_EQ(ReadBytes(source), data);
    EXPECT_TRUE(TempFilesLeft().empty());
}

// Pieces written at their offsets by many threads: a failed one leaves the old
// destination and nothing beside it, on any thread count.
TEST(CliTransfer, FailedDecodeWriteLeavesTheOldDestination)
{
    // Ends the test program if the threads wait for each other for ever after a failed write.
    alarm(60);
    TestDir dir;
    // 3 MiB of text and 1 MiB of random bytes make 4194304 bytes, part of which compresses and
    // part of which does not.
    const std::string data = TextBytes(3 << 20) + RandomBytes(1 << 20);
    const std::string encoded = dir.Path("in.zrn");
    ASSERT_EQ(RunCli({"encode", "-o", encoded, dir.Write("in.bin", data)}).status, 0);
    const std::string out = dir.Write("out.bin", "old data");
    for (const char* threads : {"1", "8"}) {
        SCOPED_TRACE(threads);
        {
            FaultyFiles faults;
            // The third write fails, so some pieces are already in the new file when the error
            // comes and there is something to clean up.
            faults.Fail(FileOp::Write, 3, ".new");
            CliResult r = RunCli({"decode", "-f", "-T", threads, "-o", out, encoded});
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "zarn-cli: " + encoded + ": Operation failed. Error while writing to " + out + ".\n");
        }
        // Even with -f the old file may be replaced only once the new one is complete.
        EXPECT_EQ(ReadBytes(out), "old data");
        // The three entries are in.bin, in.zrn and out.bin. A ".new" file left behind would make
        // four.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Root()), fs::directory_iterator()), 3);
        EXPECT_TRUE(TempFilesLeft().empty());
    }
    // The fault is gone with its block, and the same command now succeeds, so the failures above
    // came from the fault alone.
    EXPECT_EQ(RunCli({"decode", "-f", "-T", "8", "-o", out, encoded}).status, 0);
    EXPECT_TRUE(ReadBytes(out) == data);
    alarm(0);
}

TEST(CliTransfer, ProgressBarsOnlyOnATerminalAndNotWithQuiet)
{
    TestDir dir;
    std::string source = dir.Write("in.bin", RandomBytes(100000));
    ScriptedConsole terminal("", true);
    CliResult drawn = terminal.Run({"encode", "-o", dir.Path("a"), "--no-compress", source});
    EXPECT_EQ(drawn.status, 0);
    // One line for the whole run, naming the file, cleared at its end.
    EXPECT_NE(drawn.err.find("\rin.bin: Writing destination file ["), std::string::npos) << drawn.err;
    // The bar is redrawn by going back to the start of the line. A line feed would leave old
    // states of it on the screen.
    EXPECT_EQ(drawn.err.find('\n'), std::string::npos) << drawn.err;
    const std::string cleared = "\r\033[K";
    // Without this check a shorter text would make the subtraction below wrap round, and substr
    // would throw.
    ASSERT_GE(drawn.err.size(), cleared.size());
    EXPECT_EQ(drawn.err.substr(drawn.err.size() - cleared.size()), cleared);

    ScriptedConsole quiet("", true);
    // Quiet silences the bar on a terminal, and the run after it shows that without a terminal no
    // option is needed.
    EXPECT_EQ(quiet.Run({"encode", "-o", dir.Path("b"), "--no-compress", "-q", source}).err, "");
    EXPECT_EQ(RunCli({"encode", "-o", dir.Path("c"), "--no-compress", source}).err, "");
}

} // namespace
} // namespace zarn::test

namespace zarn::test {
namespace {

TEST(CliTransfer, ResultsKeepTheSourcesModeAndTimeThroughARoundTrip)
{
    TestDir dir;
    std::string source = dir.Write("private.txt", "only mine");
    ASSERT_EQ(::chmod(source.c_str(), 0600), 0);
    // The first entry is the access time, left alone by UTIME_OMIT. The second sets the
    // modification time to second 900000000, far enough from now that a freshly written file
    // cannot have it by chance.
    struct timespec times[2] = {{0, UTIME_OMIT}, {900000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
    ASSERT_EQ(RunCli({"encode", "-o", dir.Path("p.zrn"), source}).status, 0);
    ASSERT_EQ(RunCli({"decode", "-o", dir.Path("back.txt"), "-f", dir.Path("p.zrn")}).status, 0);
    // The encoded file is checked too: decode can only pass on what encode kept, and a 0600 source
    // must not become readable to others on the way.
    for (const std::string& name : {dir.Path("p.zrn"), dir.Path("back.txt")}) {
        SCOPED_TRACE(name);
        struct stat st {};
        ASSERT_EQ(::stat(name.c_str(), &st), 0);
        // The mask drops the file type and leaves the permission bits with setuid, setgid and
        // sticky.
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(st.st_mtim.tv_sec, 900000000);
    }
    EXPECT_EQ(ReadBytes(dir.Path("back.txt")), "only mine");
}

} // namespace
} // namespace zarn::test

namespace zarn::test {
namespace {

TEST(CliTransfer, ASourceThatCannotBeReadIsNotAMissingOne)
{
    TestDir dir;
    std::string source = dir.Write("locked.txt", "data");
    FaultyFiles faults;
    // The file exists and only opening it fails. An injected fault does this for root as well, who
    // can read a file whatever its mode.
    faults.Fail(FileOp::OpenRead, 1, "locked.txt");
    CliResult r = RunCli({"encode", "-o", dir.Path("out.zrn"), source});
    EXPECT_EQ(r.status, 1);
    // The text must differ from "Source file does not exist.", which would send the user looking
    // for a file that is there.
    EXPECT_EQ(r.err, "zarn-cli: Operation failed. Error opening file " + source + " for reading.\n");
    EXPECT_FALSE(Exists(dir.Path("out.zrn")));
}

} // namespace
} // namespace zarn::test

namespace zarn::test {
namespace {

TEST(CliTransfer, AFileFromStandardInputDecodesUnderItsOwnName)
{
    TestDir dir;
    const std::string data = TextBytes(5000);
    CliResult encoded = RunCli({"encode", "-", "-f"}, data);
    ASSERT_EQ(encoded.status, 0) << encoded.err;
    // The header stores no name: nothing called "stdin" comes back.
    const std::string archive = dir.Write("d.tar.zrn", encoded.out);
    // A zero in the first byte of the name field means an empty name.
    EXPECT_EQ(encoded.out.substr(16, 1), std::string(1, '\0'));
    InDirectory cwd(dir.Root());
    // With no stored name, the archive's own name is used without its last extension: d.tar.zrn
    // gives d.tar.
    CliResult decoded = RunCli({"decode", archive});
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    EXPECT_EQ(ReadBytes(dir.Path("d.tar")), data);
    EXPECT_FALSE(Exists(dir.Path("stdin")));
}

} // namespace
} // namespace zarn::test

namespace zarn::test {
namespace {

TEST(CliTransfer, ABeginLineNamesTheFileToTheEndOfItsLine)
{
    TestDir dir;
    // "hi\n" uuencoded under a name with a space and trailing blanks.
    const std::string text = "begin 644 my file.txt  \r\n#:&D*\n`\nend\n";
    // In the data line "#" stands for 35 - 32 = 3 bytes, and ":&D*" for the values 26, 6, 36 and
    // 10, which join to 104, 105 and 10, that is "hi\n".
    const std::string source = dir.Write("mail.uue", text);
    InDirectory cwd(dir.Root());
    CliResult r = RunCli({"decode", source});
    ASSERT_EQ(r.status, 0) << r.err;
    // The blank inside the name is part of it, while the two at the end and the carriage return
    // are not. Splitting the line at blanks would give only "my".
    EXPECT_EQ(ReadBytes(dir.Path("my file.txt")), "hi\n");
}

} // namespace
} // namespace zarn::test

namespace zarn::test {
namespace {

// A stored name holding a byte 0xFF (a Windows-1252 name) decodes under the whole name.
TEST(CliTransfer, ANameWithByteFFComesBackWhole)
{
    TestDir dir;
    ASSERT_EQ(::mkdir(dir.Path("back").c_str(), 0700), 0);
    // The literal is split after \xFF because "b" is a hex digit and would be taken into the
    // escape. Names are stored inverted, so 0xFF becomes a zero byte in the field, and a reader
    // that stops at the first zero would return only the part before it.
    const std::string name = "caf\xE9 \xFF" "bersicht.txt";
    const std::string data = TextBytes(300);
    const std::string source = dir.Write(name, data);
    ASSERT_EQ(RunCli({"encode", "-o", dir.Path("sent.zrn"), source}).status, 0);
    // In a folder of its own the decoded file cannot meet the source, which has the same name.
    InDirectory cwd(dir.Path("back"));
    CliResult r = RunCli({"decode", dir.Path("sent.zrn")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(dir.Path("back/" + name)), data);
}

// A name longer than the header's 40 bytes: the dialog stores its first 40
// bytes, zarn-cli keeps its extension; the begin lines follow the same cut.
TEST_F(PipelineTest, LongNamesAreCutAsEachFrontEndCutsThem)
{
    // This name has 47 bytes, 7 more than fit.
    const std::string source = dir.Write("a_rather_long_file_name_for_the_header_test.txt", TextBytes(500));
    const std::string longer = dir.Path("the_destination_of_a_rather_long_file_name.txt.zrn");
    Dialog(source, longer, true, true);
    host.EncodeSource();
    ASSERT_EQ(Outcome(), "Operation successful.");
    CliResult cli = RunCli({"encode", "-f", "-u", "-o", dir.Path("cli.zrn"), source});
    ASSERT_EQ(cli.status, 0) << cli.err;
    CliResult plain = RunCli({"encode", "-u", "--no-compress", "--no-header", "-o", dir.Path("plain.uue"), source});
    ASSERT_EQ(plain.status, 0) << plain.err;

    // Both stored names are 40 bytes long. The dialog cuts straight through "test.txt", while
    // zarn-cli keeps 36 bytes and adds the 4 of ".txt".
    const struct {
        std::string file;
        std::string storedName;
    } cases[] = {
        {longer, "a_rather_long_file_name_for_the_header_t"},
        {dir.Path("cli.zrn"), "a_rather_long_file_name_for_the_head.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // A new host for each file, so that no header read from the one before can satisfy the
        // check.
        PipelineHost decoder;
        Choose(decoder, c.file);
        EXPECT_EQ(decoder.Source.header.SourceFileNameText(), c.storedName);
    }
    const std::string dialogText = ReadBytes(longer);
    // The text lines end in CR LF, so everything before the first '\r' is the begin line. Here it
    // carries the first 40 bytes of the destination's name, not of the source's.
    EXPECT_EQ(dialogText.substr(0, dialogText.find('\r')), "begin 644 the_destination_of_a_rather_long_file_na");
    const std::string plainText = ReadBytes(dir.Path("plain.uue"));
    // Without a header the begin line is the only place for the source's name, and it gets the cut
    // that keeps the extension.
    EXPECT_EQ(plainText.substr(0, plainText.find('\r')), "begin 644 a_rather_long_file_name_for_the_head.txt");
}

} // namespace
} // namespace zarn::test
