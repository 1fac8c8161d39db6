// zarn-cli as a real process, stopped by a signal while it derives a costly key.

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "codec/Encryption.h"
#include "support/TestFiles.h"
#include "transfer/FileKeys.h"

namespace zarn::test {
namespace {

// A header and a prefix asking for 16 passes over 512 MiB: seconds of work.
std::string CostlyFile()
{
    const ZarnHeader header = SealedHeader(false, Encrypted);
    std::string bytes(reinterpret_cast<const char*>(&header), HeaderSize);
    EncryptionPrefix prefix;
    prefix.cost = {16, 524288};
    const PrefixBytes p = WritePrefix(prefix);
    bytes.append(reinterpret_cast<const char*>(p.data()), p.size());
    return bytes + std::string(600, 'x');
}

// Runs zarn-cli with `args`, stops it by SIGINT after 300 ms, and checks that it
// ended by the signal within `within`, leaving nothing.
void StopDuringDerivation(const std::vector<std::string>& args, const TestDir& dir,
                          std::chrono::seconds within)
{
    const std::string cli = std::string(ZARN_BINARY_DIR) + "/cli/zarn-cli";
    TestDir temporaries;
    std::vector<char*> argv;
    std::vector<std::string> words = {"zarn-cli"};
    words.insert(words.end(), args.begin(), args.end());
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    ::alarm(20);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = ::fork();
    if (child == 0) {
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::setenv("TMPDIR", temporaries.Root().c_str(), 1);
        ::execv(cli.c_str(), argv.data());
        ::_exit(127);
    }
    ::usleep(300 * 1000);
    ::kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const auto took = std::chrono::steady_clock::now() - start;
    ::alarm(0);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_LT(took, within);
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path("out")));
    EXPECT_TRUE(std::filesystem::is_empty(temporaries.Root()));
}

TEST(CliDerivationStop, ASignalEndsTheKeyDerivationAtOnce)
{
    if (!Exists(std::string(ZARN_BINARY_DIR) + "/cli/zarn-cli"))
        GTEST_SKIP() << "zarn-cli is not built";
    TestDir dir;
    ASSERT_TRUE(std::filesystem::create_directory(dir.Path("out")));
    const std::string file = dir.Write("costly.zrn", CostlyFile());
    const std::string pass = dir.Write("pass", "pw\n");
    ASSERT_EQ(::chmod(pass.c_str(), 0600), 0);
    {
        SCOPED_TRACE("decode");
        // Far less than the derivation itself takes.
        StopDuringDerivation({"decode", "-q", "--passphrase-file", pass, "-o", dir.Path("out/data"), file}, dir,
                             std::chrono::seconds(2));
    }
    // A batch derives its keys side by side (at the standard cost): a stop ends them all,
    // long before three derivations and their encodes are done on a loaded machine.
    std::vector<std::string> batch = {"encode", "-q", "-e", "--passphrase-file", pass, "-t", dir.Path("out")};
    for (const char* name : {"a", "b", "c"})
        batch.push_back(dir.Write(name, "data"));
    SCOPED_TRACE("encode batch");
    StopDuringDerivation(batch, dir, std::chrono::seconds(6));
}

} // namespace
} // namespace zarn::test
