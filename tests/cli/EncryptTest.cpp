// zarn-cli's method 3: encode -e, decode recognising it, and the passphrase rules.
#include <gtest/gtest.h>

#include <set>
#include <sys/stat.h>

#include "CliRun.h"
#include "codec/Constants.h"
#include "codec/Encryption.h"
#include "support/CheapKdf.h"
#include "support/TestFiles.h"

namespace zarn::test {
namespace {

using Args = std::vector<std::string>;

// The line for a wrong passphrase, naming the file decoded.
std::string WrongPassphraseLine(const std::string& file)
{
    // The tests compare the whole of standard error with this text, so a changed word, space or
    // final newline in the program's message must be changed here too.
    return "zarn-cli: " + file + ": Operation failed. The Passphrase seems to be wrong. Please note that the "
           "Passphrase is case-sensitive and that all spaces, whether trailing or within the phrase, are "
           "significant.\n";
}

// GoogleTest builds a new fixture object for each test, so dir and cheapKdf are made afresh each
// time and a file written by one test is not an input of the next.
class CliEncrypt : public ::testing::Test {
protected:
    TestDir dir;
    CheapKdf cheapKdf;
};

TEST_F(CliEncrypt, RoundTripsAtPieceBoundaries)
{
    const std::string pass = WritePrivate(dir, "pass", "correct horse battery staple\n");
    // Zero, a single byte, one below, at and one above 65536, a whole multiple (196608) and 5 MiB:
    // an error in how the last piece is cut or ended shows at one of these sizes.
    for (std::size_t size : {std::size_t {0}, std::size_t {1}, std::size_t {65535}, std::size_t {65536},
                             std::size_t {65537}, std::size_t {3 * 65536}, std::size_t {5 << 20}}) {
        // The first half is text and the rest random, so -c meets data that shrinks and data that
        // does not. For 65537 that is 32768 text bytes and 32769 random ones; for 1 it is no text
        // and one random byte.
        const std::string data = TextBytes(size / 2) + RandomBytes(size - size / 2, 11);
        const std::string source = dir.Write("in.dat", data);
        for (const Args& methods : {Args {"--no-compress"}, Args {"-c"}, Args {"--no-compress", "-u"}, Args {"-c", "-u"}}) {
            SCOPED_TRACE(std::to_string(size) + ::testing::PrintToString(methods));
            // The -f is needed because the rounds share in.zrn: from the second round on the
            // destination already exists and encode would refuse it.
            Args encode = {"encode", "-f", "-e", "--passphrase-file", pass};
            encode.insert(encode.end(), methods.begin(), methods.end());
            encode.insert(encode.end(), {"-o", dir.Path("in.zrn"), source});
            CliResult encoded = RunCli(encode);
            ASSERT_EQ(encoded.status, 0) << encoded.err;
            EXPECT_EQ(encoded.err, "");
            // Decode is given the passphrase but neither -u nor -c: it has to find out from the
            // file how it was encoded.
            CliResult decoded =
                RunCli({"decode", "-o", dir.Path("out.dat"), "-f", "--passphrase-file", pass, dir.Path("in.zrn")});
            ASSERT_EQ(decoded.status, 0) << decoded.err;
            EXPECT_EQ(ReadBytes(dir.Path("out.dat")), data);
            EXPECT_TRUE(TempFilesLeft().empty());
        }
    }
}

// A batch derives its keys side by side, and never shares one: each file has
// its own salt and opens alone.
TEST_F(CliEncrypt, ABatchGivesEveryFileItsOwnKey)
{
    const std::string pass = WritePrivate(dir, "pass", "batch\n");
    // There is no -f here: the seven results go to a new folder, so none of them meets an existing
    // file.
    Args encode = {"encode", "-e", "--passphrase-file", pass};
    std::vector<std::string> data;
    for (int i = 0; i < 7; ++i) {
        // Lengths run from 1000 to 1006 bytes, so a result decoded from the wrong source could not
        // compare equal.
        data.push_back(RandomBytes(1000 + static_cast<std::size_t>(i), static_cast<unsigned>(i + 1)));
        encode.push_back(dir.Write("s" + std::to_string(i), data.back()));
    }
    ASSERT_EQ(::mkdir(dir.Path("out").c_str(), 0700), 0);
    // The vector holds four arguments and then seven sources, so end() - 7 is index 4, which puts
    // -t in front of the operands. This must come before the missing source is added: with eight
    // operands the same expression would point behind the first source.
    encode.insert(encode.end() - 7, {"-t", dir.Path("out")});
    // A source that fails before its key is taken leaves the others theirs.
    encode.push_back(dir.Path("missing"));
    CliResult encoded = RunCli(encode);
    // One failing source makes the status of the whole run 1, though the seven others are encoded;
    // the loop below proves that they are.
    EXPECT_EQ(encoded.status, 1);
    EXPECT_EQ(encoded.err, "zarn-cli: " + dir.Path("missing") + ": Source file does not exist.\n");
    std::set<std::string> salts;
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const std::string file = dir.Path("out/s" + std::to_string(i) + ".zrn");
        // The salt is read straight from the file, 9 bytes after the header. A repeated salt would
        // collapse in the set and leave it with fewer than seven entries. If the file were too
        // short to reach that position, substr would throw and fail the test.
        salts.insert(ReadBytes(file).substr(HeaderSize + 9, KdfSaltSize));
        // Each file is decoded in a run of its own with nothing but the passphrase, so its key
        // must follow from what that one file stores.
        CliResult decoded = RunCli({"decode", "--passphrase-file", pass, "-o", "-", file});
        EXPECT_EQ(decoded.status, 0) << decoded.err;
        EXPECT_TRUE(decoded.out == data[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(salts.size(), 7u);
}

TEST_F(CliEncrypt, WrongPassphraseWritesNothing)
{
    const std::string source = dir.Write("in.dat", RandomBytes(70000));
    // Without -o the result lands beside the source as in.zrn. The 70000 bytes are more than one
    // piece of 65536.
    ASSERT_EQ(RunCli({"encode", "-e", "--passphrase-file", WritePrivate(dir, "pass", "right\n"), source}).status, 0);
    // "Right" differs from "right" in the case of one letter, which is what the message warns
    // about.
    CliResult r = RunCli({"decode", "--passphrase-file", WritePrivate(dir, "wrong", "Right\n"), "-o",
                          dir.Path("out.dat"), dir.Path("in.zrn")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, WrongPassphraseLine(dir.Path("in.zrn")));
    EXPECT_FALSE(Exists(dir.Path("out.dat")));
    EXPECT_TRUE(TempFilesLeft().empty());

    CliResult none = RunCli({"decode", "-o", dir.Path("out.dat"), dir.Path("in.zrn")});
    // No passphrase at all is a usage error with status 2, whereas a wrong one is a failed
    // operation with status 1.
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err, "zarn-cli: " + dir.Path("in.zrn") +
                            " is encrypted: give its passphrase with --passphrase-file, --passphrase-fd or -p\n");
}

// A passphrase given for a file it does not apply to is named as unused; the run goes on.
TEST_F(CliEncrypt, APassphraseForAnUnprotectedFileIsSaidToBeUnused)
{
    const std::string source = dir.Write("in.dat", TextBytes(5000));
    const std::string pass = WritePrivate(dir, "pass", "right\n");
    // Without compression the altered file can still be decoded to the end: its payload is passed
    // on as it stands, and no decompressor has to make sense of encrypted bytes.
    ASSERT_EQ(RunCli({"encode", "-e", "--no-compress", "--passphrase-file", pass, "-o", dir.Path("marked.zrn"), source})
                  .status,
              0);
    std::string marked = ReadBytes(dir.Path("marked.zrn"));
    marked[7] = 1;  // says: not scrambled
    WriteBytes(dir.Path("marked.zrn"), marked);
    ASSERT_EQ(RunCli({"encode", "-o", dir.Path("plain.zrn"), source}).status, 0);
    for (const char* name : {"marked.zrn", "plain.zrn"}) {
        SCOPED_TRACE(name);
        CliResult r = RunCli({"decode", "-f", "--passphrase-file", pass, "-o", dir.Path("out.dat"), dir.Path(name)});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "zarn-cli: " + dir.Path(name) +
                             " is neither scrambled nor encrypted: the passphrase is not used\n");
    }
    // The second round writes over out.dat with -f, so what is compared here is the result of
    // plain.zrn; for marked.zrn the status and the message are what count.
    EXPECT_EQ(ReadBytes(dir.Path("out.dat")), ReadBytes(source));
}

// A chunk that fails after restored bytes were written: the old destination stays.
TEST_F(CliEncrypt, DamagedFileLeavesTheOldDestination)
{
    const std::string pass = WritePrivate(dir, "pass", "right\n");
    const std::string source = dir.Write("in.dat", RandomBytes(5 * 65536, 4));
    // --no-compress keeps the stored length predictable, and the offset below depends on it.
    ASSERT_EQ(RunCli({"encode", "-e", "--no-compress", "--passphrase-file", pass, source}).status, 0);
    std::string bytes = ReadBytes(dir.Path("in.zrn"));
    // The index is 262415: 144 header bytes, 49 more before the first chunk, four stored chunks of
    // 65553 (65536 + 17) and then 10 bytes into the fifth. The four chunks before it are intact
    // and can be restored first. The XOR flips one bit, so the byte changes whatever its value
    // was.
    bytes[144 + 49 + 4 * 65553 + 10] ^= 0x20;
    const std::string spoilt = dir.Write("spoilt.zrn", bytes);
    const std::string old = dir.Write("out.dat", "the old destination");
    // The -f permits replacing out.dat, yet the old content may go only once the whole decode has
    // succeeded.
    CliResult r = RunCli({"decode", "-o", old, "-f", "-T", "4", "--passphrase-file", pass, spoilt});
    EXPECT_EQ(r.status, 1);
    // With the right passphrase the damage must be reported as damage and not as a wrong
    // passphrase.
    EXPECT_EQ(r.err, "zarn-cli: " + spoilt +
                         ": Operation failed. The file is damaged: its data does not match the check stored in it.\n");
    EXPECT_EQ(ReadBytes(old), "the old destination");
    EXPECT_TRUE(TempFilesLeft().empty());
}

TEST_F(CliEncrypt, PassphraseLengthsFollowTheMethod)
{
    const std::string source = dir.Write("in.dat", "data");
    // The limits are tried on both sides: 30 and 31 bytes for scrambling, 1024 and 1025 for
    // encryption. EncryptThirtyOne shows that the scrambling limit does not carry over to -e.
    struct Case {
        const char* name;
        bool encrypt;
        std::size_t length;
        int status;
        const char* err;
    } cases[] = {
        {"ScrambleThirty", false, 30, 0, ""},
        {"ScrambleThirtyOne", false, 31, 1, "zarn-cli: the passphrase is longer than 30 bytes\n"},
        {"EncryptOne", true, 1, 0, ""},
        {"EncryptThirtyOne", true, 31, 0, ""},
        {"EncryptFullLength", true, 1024, 0, ""},
        {"EncryptTooLong", true, 1025, 1, "zarn-cli: the passphrase is longer than 1024 bytes\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The newline that ends the file is not part of the passphrase: in ScrambleThirty the file
        // has 31 bytes and is still accepted.
        const std::string pass = WritePrivate(dir, "pass", std::string(c.length, 'k') + "\n");
        Args encode = {"encode", "-f", "--passphrase-file", pass, "-o", dir.Path("in.zrn"), source};
        // The option goes to index 1, directly behind the command word, which has to stay first.
        if (c.encrypt)
            encode.insert(encode.begin() + 1, "-e");
        CliResult r = RunCli(encode);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        // After a refused passphrase in.zrn may still be the result of an earlier round, so
        // decoding it would prove nothing.
        if (c.status == 0) {
            CliResult back = RunCli({"decode", "-o", dir.Path("o"), "-f", "--passphrase-file", pass, dir.Path("in.zrn")});
            EXPECT_EQ(back.status, 0) << back.err;
            EXPECT_EQ(ReadBytes(dir.Path("o")), "data");
        }
    }
}

TEST_F(CliEncrypt, EncryptNeedsAPassphraseAndAppliesToEncodeOnly)
{
    const std::string source = dir.Write("in.dat", "data");
    struct Case {
        Args args;
        std::string err;
    } cases[] = {
        {{"encode", "-e", source},
         "option '-e' needs a passphrase: give it with --passphrase-file, --passphrase-fd or -p"},
        {{"decode", "--encrypt", source}, "option '--encrypt' does not apply to this command"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        CliResult r = RunCli(c.args);
        EXPECT_EQ(r.status, 2);
        // A search instead of a full comparison, because usage errors carry a prefix and a help
        // hint around this text.
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        // Where encode would put its result by default; a usage error has to be found before
        // anything is created.
        EXPECT_FALSE(Exists(dir.Path("in.zrn")));
    }
}

TEST_F(CliEncrypt, HelpSaysScramblingIsNotEncryption)
{
    CliResult r = RunCli({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Scrambling is not encryption"), std::string::npos);
    EXPECT_NE(r.out.find("-e, --encrypt"), std::string::npos);
}

} // namespace
} // namespace zarn::test
