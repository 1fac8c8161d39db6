// zarn-cli with SSH ed25519 keys that ssh-keygen makes: recipients from -r,
// a .pub file and an authorized_keys file; the private key as -i.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

#include "CliRun.h"
#include "support/TestFiles.h"

namespace zarn::test {
namespace {

using Args = std::vector<std::string>;

// Each test gets a TestDir of its own with a folder `ssh` in it, so the key pairs it makes are
// separate from those of other tests and from the user's own.
class CliSsh : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The shell's exit status is not 0 when the tool is missing. A skip raised in SetUp keeps
        // the test body from running as well.
        if (std::system("command -v ssh-keygen > /dev/null 2>&1") != 0)
            GTEST_SKIP() << "ssh-keygen (openssh-client) is not installed";
        ASSERT_EQ(::mkdir(dir.Path("ssh").c_str(), 0700), 0);
    }

    // A new key pair from ssh-keygen; the path of its private key.
    std::string SshKeygen(const std::string& name, const std::string& type, const std::string& passphrase)
    {
        const std::string path = dir.Path("ssh/" + name);
        // The passphrase and the path stand in single quotes, so neither may contain one. An empty
        // passphrase becomes -N '', which makes an unencrypted key. With input from /dev/null, a
        // question from ssh-keygen ends instead of waiting.
        const std::string command = "ssh-keygen -q -t " + type + " -N '" + passphrase + "' -C " + name + " -f '" +
                                    path + "' < /dev/null > /dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return path;
    }

    TestDir dir;
};

TEST_F(CliSsh, KeysOfSshKeygenEncryptAndDecode)
{
    const std::string mine = SshKeygen("id_ed25519", "ed25519", "");
    const std::string other = SshKeygen("other", "ed25519", "");
    const std::string rsa = SshKeygen("id_rsa", "rsa", "");
    std::string line = ReadBytes(mine + ".pub");
    // The .pub file ends in a newline, which must go: the line is passed as one argument of -r and
    // gets options before it and its own "\n" in authorized_keys.
    line.pop_back();
    // The file mixes a comment, an RSA key, a key behind options and a plain key. The quoted
    // blanks in command="echo a b" belong to the options, so a reader that splits at every blank
    // would miss the key after them.
    const std::string authorized =
        dir.Write("authorized_keys", "# keys\n" + ReadBytes(rsa + ".pub") + "no-pty,command=\"echo a b\" " + line +
                                         "\n" + ReadBytes(other + ".pub"));
    const std::string data = TextBytes(70000);
    const std::string source = dir.Write("in.txt", data);
    const struct {
        const char* name;
        Args keys;
    } cases[] = {
        {"Line", {"-r", line}},
        {"PubFile", {"-R", mine + ".pub"}},
        {"AuthorizedKeys", {"-R", authorized}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Args encode = {"encode", "-f", "-o", dir.Path("in.zrn")};
        encode.insert(encode.end(), c.keys.begin(), c.keys.end());
        encode.push_back(source);
        CliResult encoded = RunCli(encode);
        ASSERT_EQ(encoded.status, 0) << encoded.err;
        // The RSA key of authorized_keys is left out, and said to be.
        EXPECT_EQ(encoded.err.find("left out") != std::string::npos, std::string(c.name) == "AuthorizedKeys")
            << encoded.err;
        EXPECT_EQ(ReadBytes(dir.Path("in.zrn"))[7], 4);
        CliResult decoded = RunCli({"decode", "-f", "-i", mine, "-o", dir.Path("out.txt"), dir.Path("in.zrn")});
        ASSERT_EQ(decoded.status, 0) << decoded.err;
        // Comparing inside EXPECT_TRUE keeps 70000 bytes out of the failure message.
        EXPECT_TRUE(ReadBytes(dir.Path("out.txt")) == data);
        // `pubkey` names the key the file was sealed to.
        CliResult shown = RunCli({"pubkey", mine});
        EXPECT_EQ(shown.status, 0) << shown.err;
        // rfind with position 0 can match only at the start, so this asks whether the output
        // begins with "zarn1".
        EXPECT_EQ(shown.out.rfind("zarn1", 0), 0u);
    }
    CliResult notMine = RunCli({"decode", "-i", rsa, "-o", dir.Path("no.txt"), dir.Path("in.zrn")});
    EXPECT_EQ(notMine.status, 1);
    EXPECT_EQ(notMine.err, "zarn-cli: " + rsa + ": only ssh-ed25519 keys can be used; this SSH key is of another type\n");
    // Beside usable keys the RSA key was skipped with a note. Alone it leaves no recipient, and
    // the run ends with status 2 instead of 1.
    CliResult rsaRecipient = RunCli({"encode", "-R", rsa + ".pub", source});
    EXPECT_EQ(rsaRecipient.status, 2);
    EXPECT_NE(rsaRecipient.err.find("holds no key"), std::string::npos);
    EXPECT_FALSE(Exists(dir.Path("no.txt")));
}

TEST_F(CliSsh, AnEncryptedPrivateKeyIsRefusedAndSaysSo)
{
    const std::string locked = SshKeygen("locked", "ed25519", "a passphrase");
    const std::string source = dir.Write("in.txt", "for the locked key");
    // The .pub file is readable without the passphrase, so encoding succeeds and only decoding
    // meets the locked private key.
    ASSERT_EQ(RunCli({"encode", "-R", locked + ".pub", "-o", dir.Path("in.zrn"), source}).status, 0);
    CliResult refused = RunCli({"decode", "-i", locked, "-o", dir.Path("out.txt"), dir.Path("in.zrn")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "zarn-cli: " + locked +
                               ": the SSH key is encrypted with a passphrase; only an unencrypted OpenSSH key can be "
                               "used\n");
    EXPECT_FALSE(Exists(dir.Path("out.txt")));
}

} // namespace
} // namespace zarn::test
