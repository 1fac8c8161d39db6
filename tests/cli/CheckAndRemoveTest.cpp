// zarn-cli test (decode without writing) and --rm (erase the source once its
// output is in place and reads back as its data).

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include <sodium.h>

#include "codec/KeyText.h"
#include "CliRun.h"
#include "cli/ReadBack.h"
#include "platform/FileSystems.h"
#include "support/CheapKdf.h"
#include "support/TestFiles.h"

namespace zarn::test {
namespace {

namespace fs = std::filesystem;

// It starts with the colon after the file's name and ends with the line feed, because it is
// compared with the whole error output and so rules out a second line.
const std::string DamagedText =
    ": Operation failed. The file is damaged: its data does not match the check stored in it.\n";

// Every test starts from the same plain source in a directory of its own. Encoded turns it into a
// file by running zarn-cli itself, and Spoilt derives a damaged copy from that, so the tests
// depend on encode working before they examine test or --rm.
class CliCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        pass = WritePrivate(dir, "pass", "right\n");
        data = RandomBytes(200000, 7);
        source = dir.Write("data.bin", data);
    }
    // `source` encoded with `options` into `name`; its path.
    std::string Encoded(const std::string& name, std::vector<std::string> options)
    {
        // The fixed arguments go in front, so the caller's options follow them and the source
        // comes last. A failed encode is reported here, but the path is returned all the same.
        options.insert(options.begin(), {"encode", "-f", "-o", dir.Path(name)});
        options.push_back(source);
        EXPECT_EQ(RunCli(options).status, 0);
        return dir.Path(name);
    }
    // A copy of `path` with one byte of its data flipped.
    std::string Spoilt(const std::string& path, std::size_t at)
    {
        std::string bytes = ReadBytes(path);
        bytes[at] ^= 0x01;
        // The copy gets a name of its own, so the whole file stays usable beside it. `at` must lie
        // inside the file.
        return dir.Write("spoilt-" + fs::path(path).filename().string(), bytes);
    }

    CheapKdf cheapKdf;
    TestDir dir;
    std::string pass;
    std::string data;
    std::string source;
};

TEST_F(CliCheck, TestChecksEveryFileAndWritesNothing)
{
    // The order matters: the spoilt copies and the checks below refer to these files by index,
    // with 1 the scrambled and 2 the encrypted one.
    const std::vector<std::string> whole = {
        Encoded("c.zrn", {}),
        Encoded("s.zrn", {"--no-compress", "--passphrase-file", pass}),
        Encoded("e.zrn", {"-e", "--passphrase-file", pass}),
        Encoded("u.zrn", {"-u"}),
    };
    // The offsets skip the 144 bytes of the header and what follows it, so the damage lies in the
    // data and not in a field that would be refused by itself. The scrambled file is not
    // compressed, so past its 4 check bytes the offset hits byte 150000 of the 200000.
    const std::vector<std::string> spoilt = {
        Spoilt(whole[0], 144 + 5000),
        Spoilt(whole[1], 144 + 4 + 150000),
        Spoilt(whole[2], 144 + 49 + 65553 + 100),
    };
    // Counted after all the inputs are written, so any difference at the end comes from the test
    // runs. Working inside this directory means that an output written under a relative name would
    // be counted too.
    const auto before = std::distance(fs::directory_iterator(dir.Root()), fs::directory_iterator());
    InDirectory cwd(dir.Root());

    std::vector<std::string> args = {"test", "--passphrase-file", pass};
    args.insert(args.end(), whole.begin(), whole.end());
    CliResult quiet = RunCli(args);
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.out, "");

    // The option goes in at position 1, right behind the command word, and the rest of the
    // arguments stay as they were in the quiet run.
    args.insert(args.begin() + 1, "-v");
    CliResult verbose = RunCli(args);
    EXPECT_EQ(verbose.status, 0);
    EXPECT_EQ(verbose.err.rfind(whole[0] + ": OK: ", 0), 0u) << verbose.err;
    EXPECT_NE(verbose.err.find(whole[2] + ": OK: " + std::to_string(fs::file_size(whole[2])) + " -> 200000 bytes"),
              std::string::npos)
        << verbose.err;

    for (const std::string& file : spoilt) {
        SCOPED_TRACE(file);
        // A whole file goes first, so the exact comparison also shows that it adds no line of its
        // own and that its success doesn't hide the later failure in the status.
        CliResult r = RunCli({"test", "--passphrase-file", pass, whole[1], file});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "zarn-cli: " + file + DamagedText);
    }
    CliResult plain = RunCli({"test", source});
    EXPECT_EQ(plain.status, 1);
    EXPECT_EQ(plain.err, "zarn-cli: " + source + " has no ZARN header and is not uuencoded: there is nothing to test\n");
    // A missing passphrase is a usage error, as for decode.
    CliResult locked = RunCli({"test", whole[1]});
    // Status 2 sets a wrong call apart from the 1 given for a file that fails its test.
    EXPECT_EQ(locked.status, 2);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Root()), fs::directory_iterator()), before);
    EXPECT_TRUE(TempFilesLeft().empty());
}

TEST_F(CliCheck, RemoveErasesTheSourceOnlyAfterTheOutputReadsBack)
{
    struct Case {
        const char* name;
        std::vector<std::string> options;
    } cases[] = {
        {"Compressed", {}},
        {"Scrambled", {"--passphrase-file", pass}},
        {"Encrypted", {"-e", "--passphrase-file", pass}},
        {"UuencodedPlain", {"-u", "--no-compress", "--no-header"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The source is written afresh, so a case doesn't depend on the one before having restored
        // it.
        WriteBytes(source, data);
        std::vector<std::string> encode = {"encode", "-f", "--rm", "-o", dir.Path("r.zrn")};
        encode.insert(encode.end(), c.options.begin(), c.options.end());
        encode.push_back(source);
        CliResult encoded = RunCli(encode);
        // Without a good encode there is nothing to decode, and the source may still be there, so
        // the test stops here.
        ASSERT_EQ(encoded.status, 0) << encoded.err;
        EXPECT_FALSE(Exists(source));

        // The output goes back to the source's own path, which is free only because the encode
        // erased it; no -f is given. The passphrase file is passed in every case, including those
        // that don't need it.
        std::vector<std::string> decode = {"decode", "--rm", "-o", source, "--passphrase-file", pass,
                                           dir.Path("r.zrn")};
        CliResult decoded = RunCli(decode);
        ASSERT_EQ(decoded.status, 0) << decoded.err;
        EXPECT_EQ(ReadBytes(source), data);
        EXPECT_FALSE(Exists(dir.Path("r.zrn")));
    }
    EXPECT_TRUE(TempFilesLeft().empty());
}

TEST_F(CliCheck, RemoveKeepsWhatItCannotErase)
{
    // Another name for the same data: the source is not even encoded.
    const std::string other = dir.Path("other-name");
    // A hard link shares the data with the source, so overwriting one name would destroy what the
    // other shows. The link is removed again below, or the later runs would be refused for the
    // same reason.
    ASSERT_EQ(::link(source.c_str(), other.c_str()), 0);
    CliResult linked = RunCli({"encode", "--rm", source});
    EXPECT_EQ(linked.status, 1);
    EXPECT_EQ(linked.err, "zarn-cli: " + source +
                              " has 1 other hard link(s); --rm would erase their data too, so it is left alone\n");
    EXPECT_FALSE(Exists(dir.Path("data.zrn")));
    fs::remove(other);
    // An output that cannot be read back.
    CliResult device = RunCli({"encode", "--rm", "-o", "/dev/null", source});
    EXPECT_EQ(device.status, 1);
    EXPECT_EQ(device.err, "zarn-cli: " + source + " is kept: its output /dev/null is no file to read back\n");
    EXPECT_EQ(ReadBytes(source), data);
    // An output only its recipients can open.
    unsigned char pk[crypto_box_PUBLICKEYBYTES], sk[crypto_box_SECRETKEYBYTES];
    // A real key pair is made so that the encode accepts the recipient. The secret half is never
    // given to zarn-cli, which therefore can't open its own output to compare it.
    crypto_box_keypair(pk, sk);
    PublicKey key;
    std::copy(std::begin(pk), std::end(pk), key.begin());
    CliResult sealed = RunCli({"encode", "--rm", "-f", "-r", PublicKeyText(key), source});
    EXPECT_EQ(sealed.status, 1);
    EXPECT_EQ(sealed.err, "zarn-cli: " + source + " is kept: its output " + dir.Path("data.zrn") +
                              " is encrypted to recipients and is not read back\n");
    EXPECT_EQ(ReadBytes(source), data);
    // -k wins when it comes last; it is the default.
    CliResult kept = RunCli({"encode", "-f", "--rm", "-k", source});
    EXPECT_EQ(kept.status, 0) << kept.err;
    EXPECT_EQ(ReadBytes(source), data);
}

TEST(CliRemove, FileSystemsWhereOverwritingCannotErase)
{
    // An empty name stands for a file system on which overwriting is not ruled out, so the table
    // covers both answers.
    const struct {
        long type;
        const char* name;
    } cases[] = {
        {0x9123683E, "btrfs"}, {0x2FC12FC1, "zfs"}, {0x6969, "nfs"}, {0x794C7630, "overlay"},
        {0xEF53, ""},          {0x58465342, ""},    {0x01021994, ""},  // ext4, xfs, tmpfs
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(platform::OverwriteCannotErase(c.type), c.name);
    }
    // f_type is signed on some systems: the sign does not change the answer.
    EXPECT_EQ(platform::OverwriteCannotErase(static_cast<int>(0x9123683E)), "btrfs");
}

} // namespace
} // namespace zarn::test
