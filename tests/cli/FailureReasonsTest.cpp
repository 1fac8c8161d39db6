// A failure the system gave a reason for ends its line with that reason, and
// the line names the file the run is about.

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/mount.h>
#include <unistd.h>

#include "CliRun.h"
#include "ProcessRun.h"
#include "cli/DescriptorStream.h"
#include "support/OwnNamespaces.h"
#include "support/ScopedEnv.h"
#include "support/TestFiles.h"

namespace zarn::test {
namespace {

// The checks run inside the lambda, which collects failures as text instead of using the
// GoogleTest macros. An empty string means that they passed; no value at all means that the
// namespaces could not be had, and the test is skipped.
TEST(CliFailureReasons, DestinationsThatCannotBeWrittenSayWhy)
{
    auto failures = InOwnNamespaces([] {
        Checks check;
        std::filesystem::create_directories("/tmp/home/small");
        std::filesystem::create_directories("/tmp/home/readonly");
        const std::string source = "/tmp/home/in.bin";
        // 1 MiB of random bytes is sixteen times what the 64 KiB file system below can hold.
        WriteBytes(source, RandomBytes(1 << 20));
        // One file system that fills up and one that refuses writes. If a mount fails, the
        // returned text makes the test fail rather than skip, because the namespaces themselves
        // were granted.
        if (::mount("tmpfs", "/tmp/home/small", "tmpfs", 0, "size=64k") != 0 ||
            ::mount("tmpfs", "/tmp/home/readonly", "tmpfs", MS_RDONLY, nullptr) != 0)
            return std::string("no tmpfs to fill or to write-protect\n");
        // The first destination can be created and fails later, while it is written; the other two
        // fail at creation. A name of 300 characters exceeds the 255 that Linux file systems
        // commonly allow for one path component.
        const struct {
            std::string destination;
            std::string line;
        } cases[] = {
            {"/tmp/home/small/out.zrn", "Error while writing to /tmp/home/small/out.zrn. No space left on device."},
            {"/tmp/home/readonly/out.zrn", "Error creating file /tmp/home/readonly/out.zrn. Read-only file system."},
            {"/tmp/home/" + std::string(300, 'n'),
             "Error creating file /tmp/home/" + std::string(300, 'n') + ". File name too long."},
        };
        for (const auto& c : cases) {
            // Uncompressed, the result is sure to outgrow the small file system.
            CliResult r = RunCli({"encode", "--no-compress", "-o", c.destination, source});
            // The line starts with the source, which the run is about, and names the destination
            // inside the message.
            const std::string expected = "zarn-cli: " + source + ": Operation failed. " + c.line + "\n";
            check.Expect(r.status == 1 && r.err == expected, "expected " + expected + "got " + r.err);
        }
        // A decode's pieces written at their offsets by many threads, the first failing one said.
        const std::string encoded = "/tmp/home/in.zrn";
        // This result goes to the folder above the two mounts, which has room for it.
        check.Expect(RunCli({"encode", "-o", encoded, source}).status == 0, "no encoded source");
        // With eight threads several writes may fail for want of space, yet the expected text has
        // one line, so further failures must not add their own.
        CliResult r = RunCli({"decode", "-T", "8", "-o", "/tmp/home/small/out.bin", encoded});
        const std::string expected = "zarn-cli: " + encoded +
                                     ": Operation failed. Error while writing to /tmp/home/small/out.bin. "
                                     "No space left on device.\n";
        check.Expect(r.status == 1 && r.err == expected, "expected " + expected + "got " + r.err);
        // Neither a partial destination nor a temporary file may stay behind after the failures.
        for (const char* folder : {"/tmp/home/small", "/tmp/home/readonly"})
            check.Expect(std::filesystem::is_empty(folder), std::string(folder) + " is not empty");
        return check.text;
    });
    // A refused namespace says nothing about the program, so the test is skipped.
    if (!failures)
        GTEST_SKIP() << "mount and PID namespaces are refused here";
    EXPECT_EQ(*failures, "");
}

// A TMPDIR that names no folder: the folder and the system's reason, not a made-up one.
TEST(CliFailureReasons, AMissingTmpdirSaysWhy)
{
    TestDir dir;
    const std::string source = dir.Write("in.bin", RandomBytes(1000));
    const std::string missing = dir.Path("missing");
    // Declared outside the block so that the result outlives the changed environment.
    CliResult r;
    {
        // The block limits the changed TMPDIR to the one run; the checks and the clean-up of dir
        // happen with the old value.
        ScopedEnv tmpdir("TMPDIR", missing.c_str());
        r = RunCli({"encode", "-o", dir.Path("out.zrn"), source});
    }
    EXPECT_EQ(r.status, 1);
    // The message names the folder from TMPDIR and not the destination, because the folder is what
    // could not be used.
    EXPECT_EQ(r.err, "zarn-cli: " + source + ": Operation failed. Error creating file " + missing +
                         ". No such file or directory.\n");
    EXPECT_FALSE(Exists(dir.Path("out.zrn")));
}

TEST(CliFailureReasons, AFullStandardOutputSaysWhy)
{
    TestDir dir;
    const std::string source = dir.Write("in.bin", RandomBytes(300000));
    // On Linux each write to /dev/full fails with ENOSPC, which gives a full output without
    // filling a disk.
    int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full < 0)
        GTEST_SKIP() << "no /dev/full";
    std::istringstream in;
    std::ostringstream err;
    CliResult r;
    {
        // The buffer and the stream live in an inner block that ends before the descriptor is
        // closed, so whatever their destructors still do finds it open.
        cli::DescriptorBuffer buffer(full);
        std::ostream out(&buffer);
        cli::Console console(in, out, err);
        // The console gets the descriptor besides the stream; both lead to the same /dev/full.
        console.outFd = full;
        r.status = cli::RunCli({"encode", "--no-compress", "-o", "-", source}, console);
    }
    ::close(full);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(err.str(), "zarn-cli: " + source +
                             ": Operation failed. Error while writing to standard output. No space left on device.\n");
}

TEST(CliFailureReasons, FilesTheOptionsNameThatCannotBeReadAreUsageErrors)
{
    TestDir dir;
    const std::string folder = dir.Path("folder");
    std::filesystem::create_directory(folder);
    const std::string missing = dir.Path("missing");
    const std::string source = dir.Write("in.bin", "data");
    const std::string encoded = dir.Path("enc.zrn");
    ASSERT_EQ(RunCli({"encode", "-o", encoded, source}).status, 0);
    // Four ways for a read to go wrong: a folder opens but cannot be read, /proc/self/mem gives an
    // I/O error at address 0, a missing file does not open, and /dev/zero never ends. The last
    // would keep the program reading for good without the limit of 1048576 bytes.
    const struct {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {{"encode", "-R", folder, source}, "recipients file '" + folder + "' cannot be read: Is a directory"},
        {{"encode", "-R", "/proc/self/mem", source},
         "recipients file '/proc/self/mem' cannot be read: Input/output error"},
        {{"encode", "-R", missing, source},
         "recipients file '" + missing + "' cannot be read: No such file or directory"},
        {{"encode", "-R", "/dev/zero", source},
         "recipients file '/dev/zero' cannot be read: larger than 1048576 bytes"},
        {{"decode", "-i", folder, encoded}, "identity file '" + folder + "' cannot be read: Is a directory"},
        {{"test", "-i", "/proc/self/mem", encoded},
         "identity file '/proc/self/mem' cannot be read: Input/output error"},
        {{"info", "-i", missing, encoded}, "identity file '" + missing + "' cannot be read: No such file or directory"},
        {{"encode", "--passphrase-file", folder, source},
         "passphrase file '" + folder + "' cannot be read: Is a directory"},
        {{"decode", "--passphrase-file", "/proc/self/mem", encoded},
         "passphrase file '/proc/self/mem' cannot be read: Input/output error"},
        {{"keygen", "--passphrase-file", missing, "-o", dir.Path("id.zrn")},
         "passphrase file '" + missing + "' cannot be read: No such file or directory"},
    };
    InDirectory cwd(dir.Root());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        CliResult r = RunCli(c.args);
        // Status 2 marks these as usage errors, unlike the status 1 of an operation that failed.
        // The help hint follows the line, and standard output stays empty.
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "zarn-cli: " + c.line + "\nTry 'zarn-cli --help'.\n");
        EXPECT_EQ(r.out, "");
    }
    // Neither encode nor keygen may have created its result before the named file was read.
    EXPECT_FALSE(Exists(dir.Path("in.zrn")));
    EXPECT_FALSE(Exists(dir.Path("id.zrn")));
    EXPECT_EQ(ReadBytes(source), "data");

    // The program itself ends with the usage error, never by an uncaught exception.
    CliProcess process;
    // An uncaught exception would end the program with SIGABRT. The runs above happen inside the
    // test process, so this takes a process of its own, where the signal can be told from the exit
    // status.
    ProcessResult run = process.Run({"encode", "-R", folder, source}, "", Output::Pipe);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.err, "zarn-cli: recipients file '" + folder + "' cannot be read: Is a directory\n"
                       "Try 'zarn-cli --help'.\n");
}

} // namespace
} // namespace zarn::test
