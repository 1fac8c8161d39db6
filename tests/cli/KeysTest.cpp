// zarn-cli's keys: keygen, pubkey, encode to recipients (method 4), decode
// with identities, and the sealed name of encrypted files.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sodium.h>

#include "CliRun.h"
#include "codec/EncryptionFramer.h"
#include "codec/Identity.h"
#include "codec/KeyText.h"
#include "codec/ZarnHeader.h"
#include "transfer/FileKeys.h"
#include "support/CheapKdf.h"
#include "support/Recording.h"
#include "support/TestFiles.h"

namespace zarn::test {
namespace {

using Args = std::vector<std::string>;

// Both constants are the tail of an error line; the tests put "zarn-cli: " and the file's path in
// front.
const std::string NotForUsLine = ": Operation failed. This file is not encrypted to any of your keys.\n";
const std::string DamagedLine = ": Operation failed. The file is damaged: its data does not match the check stored in it.\n";

// XDG_CONFIG_HOME points into the test's folder while it lives.
class ConfigHome {
public:
    // The old value is copied into a string before setenv, since the pointer from getenv need not
    // stay valid after the variable changes.
    explicit ConfigHome(const std::string& path)
    {
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            previous_ = old;
        ::setenv("XDG_CONFIG_HOME", path.c_str(), 1);
    }
    // A variable that was unset is removed again and not left empty; the optional keeps these two
    // cases apart.
    ~ConfigHome()
    {
        if (previous_)
            ::setenv("XDG_CONFIG_HOME", previous_->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }

private:
    std::optional<std::string> previous_;
};

// Each test gets its own configuration folder, so the default identity of whoever runs the tests
// is neither read nor written.
class CliKeys : public ::testing::Test {
protected:
    // The order of the members matters: home takes its path from dir and so must come after it.
    // Destruction runs backwards, which restores the environment variable before the folder's
    // object goes.
    TestDir dir;
    CheapKdf cheapKdf;
    ConfigHome home {dir.Path("config")};

    // A new unprotected identity at `name`; its public key.
    std::string Keygen(const std::string& name)
    {
        // keygen prints the key and a newline, 61 + 1 = 62 characters; the newline is cut off so
        // that the key can be used as an argument. The checks here are EXPECTs because an ASSERT
        // cannot be used in a function that returns a value.
        CliResult r = RunCli({"keygen", "--no-passphrase", "-o", dir.Path(name)});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.size(), 62u);
        return r.out.substr(0, r.out.size() - 1);
    }
};

TEST_F(CliKeys, KeygenWritesAPrivateIdentityAndPubkeyPrintsItsKey)
{
    const std::string key = Keygen("me.zrn");
    PublicKey parsed {};
    EXPECT_EQ(ParsePublicKey(key, parsed), KeyTextCheck::Usable);
    struct stat st {};
    ASSERT_EQ(::stat(dir.Path("me.zrn").c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string bytes = ReadBytes(dir.Path("me.zrn"));
    EXPECT_EQ(bytes.substr(0, 4), "ZARN");
    // Without a passphrase the identity's text stands readable and uncompressed in the file, so
    // the comment lines and the start of the secret key can be found as they are.
    EXPECT_NE(bytes.find("# ZARN identity\n# public key: " + key + "\nzarnsecret1"), std::string::npos);

    CliResult pub = RunCli({"pubkey", dir.Path("me.zrn")});
    EXPECT_EQ(pub.status, 0) << pub.err;
    EXPECT_EQ(pub.out, key + "\n");

    // An identity is never replaced, -f or not, and asks for no passphrase first.
    const std::string refusal = "zarn-cli: identity " + dir.Path("me.zrn") + " exists; move it away first (mv " +
                                dir.Path("me.zrn") + " " + dir.Path("me.zrn") + ".old) to make a new one\n";
    // The three argument lists differ in what could override the refusal: nothing, -f, and -f with
    // a passphrase to be typed.
    for (const std::vector<std::string>& args :
         {std::vector<std::string> {"keygen", "--no-passphrase", "-o", dir.Path("me.zrn")},
          std::vector<std::string> {"keygen", "--no-passphrase", "-f", "-o", dir.Path("me.zrn")},
          std::vector<std::string> {"keygen", "-f", "-p", "-o", dir.Path("me.zrn")}}) {
        // The third argument is "-o", "-f" or "-p", which is enough to tell the three rounds
        // apart.
        SCOPED_TRACE(args[2]);
        ScriptedConsole console;
        // Answers are provided, so that a prompt would succeed and be recorded; the empty prompt
        // list then proves that the refusal came first.
        console.secrets = {"typed", "typed"};
        CliResult again = console.Run(args);
        EXPECT_EQ(again.status, 1);
        EXPECT_EQ(again.err, refusal);
        EXPECT_EQ(again.out, "");
        EXPECT_TRUE(console.prompts.empty());
        // The old identity must still yield its key after each refused attempt.
        EXPECT_EQ(RunCli({"pubkey", dir.Path("me.zrn")}).out, key + "\n");
    }
    // Nor is a link or anything else under that name.
    ASSERT_EQ(::symlink("nowhere", dir.Path("dangling").c_str()), 0);
    // A check that follows links would call this name free, because the target does not exist. The
    // link itself has to count as something that is in the way.
    CliResult dangling = RunCli({"keygen", "--no-passphrase", "-f", "-o", dir.Path("dangling")});
    EXPECT_EQ(dangling.status, 1);
    EXPECT_NE(dangling.err.find("identity " + dir.Path("dangling") + " exists"), std::string::npos);
    EXPECT_EQ(TempFilesLeft(), std::vector<std::string> {});
}

// An identity written before its header showed the public key: the same
// file with an empty clear message.
void WriteOlderIdentity(const std::string& path, const std::string& passphrase, PublicKey& key)
{
    KeyPair pair;
    // The ASSERTs are why this helper returns nothing and hands the key back through a parameter:
    // they leave the function by a plain return.
    ASSERT_TRUE(MakeKeyPair(pair));
    key = pair.publicKey;
    const SecretString text = IdentityText(pair);
    // The span and the pointer to the header further down own nothing; text and header have to
    // outlive the last use of the framer.
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    // The header goes into the file as it is made here, with no public key put in its message.
    // That is the one thing that makes the identity an older one.
    ZarnHeader header = SealedHeader(false, Encrypted);
    FileKeys keys;
    keys.passphrase = passphrase;
    SecretBytes fileKey;
    std::vector<std::uint8_t> keyPart, out;
    const auto* h = reinterpret_cast<const std::uint8_t*>(&header);
    EncryptFramer framer;
    // Fills in both the key for the data and the part the file must carry so that the passphrase
    // can lead back to that key.
    ASSERT_EQ(MakeFileKey(keys, fileKey, keyPart), Failure::None);
    // Begin takes in the header's bytes as well, so the header must not change afterwards: the
    // bytes written below have to be those the encryption started from.
    ASSERT_TRUE(framer.Begin(fileKey, keyPart, std::span<const std::uint8_t, HeaderSize>(h, HeaderSize),
                             SealedMetadata {}, out));
    // Update and End append to the same buffer Begin wrote to. In the file the header comes first
    // and then this buffer.
    framer.Update(data, out);
    framer.End(out);
    std::string bytes(reinterpret_cast<const char*>(h), HeaderSize);
    bytes.append(reinterpret_cast<const char*>(out.data()), out.size());
    WriteBytes(path, bytes);
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
}

TEST_F(CliKeys, ProtectedIdentityShowsItsKeyAndAsksAtTheTerminal)
{
    ScriptedConsole console;
    // The passphrase is asked for twice when an identity is made, so two equal answers are needed.
    console.secrets = {"typed", "typed"};
    CliResult made = console.Run({"keygen"});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(console.prompts.size(), 2u);
    // Without -o the identity goes below XDG_CONFIG_HOME, which the fixture points to "config" in
    // the test's folder.
    const std::string identity = dir.Path("config/zarn/identity.zrn");
    const std::string bytes = ReadBytes(identity);
    // Byte 7 of the header is the protection method; 3 is encryption with a passphrase.
    EXPECT_EQ(bytes[7], 3);
    EXPECT_EQ(bytes.find("zarnsecret1"), std::string::npos);
    // The clear message is exactly the public key.
    ZarnHeader header;
    // The header is copied into a real struct, since the string's bytes are not a ZarnHeader
    // object. PlainForm then gives its texts in readable form.
    std::memcpy(&header, bytes.data(), HeaderSize);
    EXPECT_EQ(PlainForm(header).MessageText() + "\n", made.out);

    // pubkey needs no passphrase, and a wrong one cannot spoil what it shows.
    ScriptedConsole quiet;
    // This console has no answers to give, and the recorded prompts show that none were wanted:
    // the key is read from the clear part of the file.
    CliResult shown = quiet.Run({"pubkey"});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out, made.out);
    EXPECT_TRUE(quiet.prompts.empty());

    // Decoding asks for the identity's passphrase at the terminal, once.
    const std::string key = made.out.substr(0, made.out.size() - 1);
    const std::string source = dir.Write("in.dat", "to me");
    // Encoding to the key needs neither the identity nor its passphrase; these come into play for
    // decoding alone.
    ASSERT_EQ(RunCli({"encode", "-r", key, "-o", dir.Path("in.zrn"), source}).status, 0);
    ScriptedConsole terminal;
    terminal.secrets = {"typed"};
    CliResult decoded = terminal.Run({"decode", "-o", dir.Path("out.dat"), dir.Path("in.zrn")});
    EXPECT_EQ(decoded.status, 0) << decoded.err;
    EXPECT_EQ(ReadBytes(dir.Path("out.dat")), "to me");
    // Comparing the whole list checks the wording and also that there was exactly one prompt.
    EXPECT_EQ(terminal.prompts, std::vector<std::string> {"Passphrase of " + identity + ": "});
    // A pipe as standard input is not asked: the passphrase is missing.
    ScriptedConsole piped;
    // Without a terminal there is nobody to ask, so this ends as a usage error with status 2 that
    // names the identity, and no output appears.
    piped.inIsTerminal = false;
    CliResult refused = piped.Run({"decode", "-o", dir.Path("no.dat"), dir.Path("in.zrn")});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find(identity + " is protected by a passphrase"), std::string::npos) << refused.err;
    EXPECT_TRUE(piped.prompts.empty());
    EXPECT_FALSE(Exists(dir.Path("no.dat")));

    ScriptedConsole mistyped;
    // The two entries differ, so no identity may be made from either.
    mistyped.secrets = {"one", "two"};
    EXPECT_EQ(mistyped.Run({"keygen", "-o", dir.Path("other.zrn")}).status, 1);
    EXPECT_FALSE(Exists(dir.Path("other.zrn")));
}

TEST_F(CliKeys, AnOlderProtectedIdentityStillNeedsItsPassphrase)
{
    const std::string pass = WritePrivate(dir, "pass", "old\n");
    const std::string wrong = WritePrivate(dir, "wrong", "new\n");
    const std::string older = dir.Path("older.zrn");
    PublicKey key {};
    WriteOlderIdentity(older, "old", key);
    ScriptedConsole untyped;
    // The header has no public key to show, so the identity must be opened. The prompt is made,
    // gets no answer, and the missing passphrase gives status 2.
    CliResult none = untyped.Run({"pubkey", older});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(untyped.prompts.size(), 1u);
    // A passphrase that is given but wrong is a failure of the operation, status 1, and not a
    // usage error.
    CliResult bad = RunCli({"pubkey", "--passphrase-file", wrong, older});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("The Passphrase seems to be wrong."), std::string::npos);
    CliResult right = RunCli({"pubkey", "--passphrase-file", pass, older});
    EXPECT_EQ(right.status, 0) << right.err;
    // The key shown must match the pair that was made, which now can come just from the decrypted
    // text.
    EXPECT_EQ(right.out, PublicKeyText(key) + "\n");
}

// `keygen -o -` into a pipe, `-i -` and `pubkey -` from one: the identity
// never touches a disk.
TEST_F(CliKeys, IdentitiesGoThroughPipes)
{
    const std::string pass = WritePrivate(dir, "pass", "piped\n");
    // Runs once with a plain identity and once with a protected one. The size of the list, 1 or 2,
    // later tells whether decoding needs the passphrase option too.
    for (const Args& protection : {Args {"--no-passphrase"}, Args {"--passphrase-file", pass}}) {
        SCOPED_TRACE(protection[0]);
        Args keygen = {"keygen", "-o", "-"};
        keygen.insert(keygen.end(), protection.begin(), protection.end());
        CliResult made = RunCli(keygen);
        ASSERT_EQ(made.status, 0) << made.err;
        // Standard output carries the identity itself here, so the public key has to be reported
        // on standard error.
        EXPECT_EQ(made.out.substr(0, 4), "ZARN");
        EXPECT_FALSE(Exists(dir.Path("config/zarn/identity.zrn")));
        ASSERT_EQ(made.err.rfind("zarn-cli: public key: zarn1", 0), 0u) << made.err;
        // "zarn-cli: public key: " has 22 characters, and the key after it has 61.
        const std::string key = made.err.substr(22, 61);
        EXPECT_FALSE(Exists("-"));  // no file named "-" in the current folder

        // The captured output is fed straight back as standard input, just as a pipe would do.
        CliResult shown = RunCli({"pubkey", "-"}, made.out);
        EXPECT_EQ(shown.status, 0) << shown.err;
        EXPECT_EQ(shown.out, key + "\n");

        const std::string source = dir.Write("in.dat", "through pipes");
        ASSERT_EQ(RunCli({"encode", "-f", "-r", key, "-o", dir.Path("in.zrn"), source}).status, 0);
        // The identity arrives on standard input, so the encrypted file has to be named as an
        // argument.
        Args decode = {"decode", "-f", "-i", "-", "-o", dir.Path("out.dat"), dir.Path("in.zrn")};
        if (protection.size() == 2)
            decode.insert(decode.end(), protection.begin(), protection.end());
        CliResult decoded = RunCli(decode, made.out);
        EXPECT_EQ(decoded.status, 0) << decoded.err;
        EXPECT_EQ(ReadBytes(dir.Path("out.dat")), "through pipes");
    }
    // Descriptor 0 is standard input, which "-i -" already claims. The next call lets identity and
    // source compete for it in the same way. Both must end with status 2.
    CliResult both = RunCli({"decode", "-i", "-", "--passphrase-fd", "0", dir.Path("in.zrn")});
    EXPECT_EQ(both.status, 2);
    EXPECT_NE(both.err.find("standard input cannot carry both a key and the passphrase"), std::string::npos);
    EXPECT_EQ(RunCli({"decode", "-i", "-", "-"}).status, 2);
    // Input that is no identity is reported under the name "standard input", as there is no path
    // to show.
    CliResult nothing = RunCli({"pubkey", "-"}, "no identity");
    EXPECT_EQ(nothing.status, 1);
    EXPECT_EQ(nothing.err, "zarn-cli: standard input: not a ZARN identity\n");
}

// Three recipients, each opening the file with its identity, at the sizes
// where pieces change, alone and with compression and uuencoding.
TEST_F(CliKeys, FileToThreeRecipientsOpensForEachAndNoFourth)
{
    const std::string a = Keygen("a.zrn"), b = Keygen("b.zrn"), c = Keygen("c.zrn");
    // The fourth identity is valid but not among the recipients; it serves for the refusal at the
    // end of each round.
    Keygen("d.zrn");
    // The list holds a comment, a key with a name after it, an empty line and a bare key. Together
    // with -r this makes three recipients, so both options must add up.
    const std::string list = dir.Write("friends.txt", "# friends\n" + b + " Bob\n\n" + c + "\n");
    // Data is sealed in pieces of 65536 bytes. The sizes cover no data, a single byte, one byte
    // less than a piece, exactly one, one byte more, and several pieces with a short rest.
    for (std::size_t size : {std::size_t {0}, std::size_t {1}, std::size_t {65535}, std::size_t {65536},
                             std::size_t {65537}, std::size_t {3 * 65536 + 5}}) {
        // The first half compresses well and the second hardly at all, so the compressed size does
        // not simply follow the source's. The halves add up to size for odd numbers too.
        const std::string data = TextBytes(size / 2) + RandomBytes(size - size / 2, 5);
        const std::string source = dir.Write("in.dat", data);
        for (const Args& methods : {Args {"--no-compress"}, Args {"-c"}, Args {"-c", "-u"}}) {
            SCOPED_TRACE(std::to_string(size) + ::testing::PrintToString(methods));
            Args encode = {"encode", "-f", "-r", a, "-R", list};
            encode.insert(encode.end(), methods.begin(), methods.end());
            encode.insert(encode.end(), {"-o", dir.Path("in.zrn"), source});
            CliResult encoded = RunCli(encode);
            ASSERT_EQ(encoded.status, 0) << encoded.err;
            // The source's name is sealed with the data and must not be readable anywhere in the
            // file.
            EXPECT_EQ(ReadBytes(dir.Path("in.zrn")).find("in.dat"), std::string::npos);
            for (const char* identity : {"a.zrn", "b.zrn", "c.zrn"}) {
                CliResult decoded = RunCli({"decode", "-f", "-i", dir.Path(identity), "-o", dir.Path("out.dat"),
                                            dir.Path("in.zrn")});
                ASSERT_EQ(decoded.status, 0) << decoded.err;
                EXPECT_EQ(ReadBytes(dir.Path("out.dat")), data);
            }
            // No -f here, and the destination must not exist afterwards: the refusal has to come
            // before anything is left under that name.
            CliResult refused = RunCli({"decode", "-i", dir.Path("d.zrn"), "-o", dir.Path("no.dat"), dir.Path("in.zrn")});
            EXPECT_EQ(refused.status, 1);
            EXPECT_EQ(refused.err, "zarn-cli: " + dir.Path("in.zrn") + NotForUsLine);
            EXPECT_FALSE(Exists(dir.Path("no.dat")));
            EXPECT_TRUE(TempFilesLeft().empty());
        }
    }
}

// An identity given for a file that needs none is named as unused, as a
// passphrase is: a file marked unprotected decodes to what it holds.
TEST_F(CliKeys, AnIdentityForAnUnprotectedFileIsSaidToBeUnused)
{
    const std::string key = Keygen("me.zrn");
    const std::string source = dir.Write("in.dat", TextBytes(3000));
    // Compression is turned off because the header byte is changed afterwards: the encrypted body
    // is then written out as it stands, and no decompressor trips over it.
    ASSERT_EQ(RunCli({"encode", "--no-compress", "-r", key, "-o", dir.Path("marked.zrn"), source}).status, 0);
    std::string marked = ReadBytes(dir.Path("marked.zrn"));
    // Byte 7 again: with 1 the file counts as unprotected, although its body is still encrypted.
    // Decoding succeeds and says that the identity had no part in it.
    marked[7] = 1;  // says: not scrambled
    WriteBytes(dir.Path("marked.zrn"), marked);
    ASSERT_EQ(RunCli({"encode", "-o", dir.Path("plain.zrn"), source}).status, 0);
    for (const char* name : {"marked.zrn", "plain.zrn"}) {
        SCOPED_TRACE(name);
        CliResult r = RunCli({"decode", "-f", "-i", dir.Path("me.zrn"), "-o", dir.Path("out.dat"), dir.Path(name)});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "zarn-cli: " + dir.Path(name) +
                             " is neither scrambled nor encrypted: the identity is not used\n");
    }
    // Used by one source, it is no longer said to be unused.
    const std::string other = dir.Write("other.dat", TextBytes(100));
    ASSERT_EQ(RunCli({"encode", "-r", key, "-o", dir.Path("sealed.zrn"), other}).status, 0);
    ASSERT_EQ(::mkdir(dir.Path("out").c_str(), 0700), 0);
    // The unprotected file comes first, so the notice cannot be given as soon as one source does
    // without the identity; it has to wait until all sources are known.
    CliResult both = RunCli({"decode", "-f", "-i", dir.Path("me.zrn"), "-t", dir.Path("out"), dir.Path("plain.zrn"),
                             dir.Path("sealed.zrn")});
    EXPECT_EQ(both.status, 0);
    EXPECT_EQ(both.err, "");
}

// An unprotected identity holds its secret key in the clear: one its group or
// others can read gets the warning a passphrase file gets; a protected one not.
TEST_F(CliKeys, AnUnprotectedIdentityOthersCanReadIsWarnedOf)
{
    const std::string open = Keygen("open.zrn");
    const std::string pass = WritePrivate(dir, "pass", "pw\n");
    CliResult made = RunCli({"keygen", "--passphrase-file", pass, "-o", dir.Path("locked.zrn")});
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string locked = made.out.substr(0, made.out.size() - 1);
    const std::string source = dir.Write("in.dat", TextBytes(3000));
    // The file goes to both keys, so each of the two identities opens it and the cases differ only
    // in the identity file.
    ASSERT_EQ(RunCli({"encode", "-r", open, "-r", locked, "-o", dir.Path("sent.zrn"), source}).status, 0);
    // One readable bit, for the group in 0640 or for others in 0604, is enough for the warning.
    // The protected identity may even be 0644, as its secret is encrypted.
    const struct {
        const char* identity;
        mode_t mode;
        bool warned;
    } cases[] = {
        {"open.zrn", 0600, false},
        {"open.zrn", 0640, true},
        {"open.zrn", 0604, true},
        {"locked.zrn", 0644, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.identity) + " " + std::to_string(c.mode));
        const std::string identity = dir.Path(c.identity);
        // chmod sets exactly these bits, while a mode given at creation would be narrowed by the
        // umask.
        ASSERT_EQ(::chmod(identity.c_str(), c.mode), 0);
        // The passphrase file is passed in every case, though just locked.zrn needs it, so that
        // all rounds run the same command.
        CliResult r = RunCli({"decode", "-f", "-i", identity, "--passphrase-file", pass, "-o", dir.Path("out.dat"),
                              dir.Path("sent.zrn")});
        EXPECT_EQ(r.status, 0) << r.err;
        char mode[8];
        // Four octal digits with a leading zero, as the warning prints them: 0640 gives "0640".
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(c.mode));
        EXPECT_EQ(r.err, c.warned ? "zarn-cli: warning: the identity " + identity + " can be read by others (mode " +
                                        mode + "); 'chmod 600' keeps it private\n"
                                  : "");
        EXPECT_EQ(ReadBytes(dir.Path("out.dat")), ReadBytes(source));
    }
}

TEST_F(CliKeys, DefaultIdentityDecodesAndTheSealedNameIsTheDefaultOutput)
{
    const std::string pass = WritePrivate(dir, "pass", "mine\n");
    // With neither -o nor -i in this test, keygen writes the default identity and decode has to
    // find it there by itself.
    CliResult made = RunCli({"keygen", "--passphrase-file", pass});
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string key = made.out.substr(0, made.out.size() - 1);
    const std::string name(120, 'n');
    const std::string data = RandomBytes(70000, 3);
    dir.Write(name, data);
    ASSERT_EQ(RunCli({"encode", "-r", key, "-m", "private note", "-o", dir.Path("sent.zrn"), dir.Path(name)}).status, 0);
    const std::string bytes = ReadBytes(dir.Path("sent.zrn"));
    // Method 4 is encryption to recipients. The note given with -m must not be readable in the
    // file, just like the name.
    EXPECT_EQ(bytes[7], 4);
    EXPECT_EQ(bytes.find("private note"), std::string::npos);

    // No key is given, so info must say that the texts are sealed and may not show empty ones. The
    // kind of protection stays visible.
    CliResult info = RunCli({"info", dir.Path("sent.zrn")});
    EXPECT_NE(info.out.find("stored name:  sealed\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("message:      sealed\n"), std::string::npos);
    EXPECT_NE(info.out.find("encrypted to recipients"), std::string::npos);
    // Sealed as well when uuencoded.
    ASSERT_EQ(RunCli({"encode", "-u", "-r", key, "-o", dir.Path("sent.uu"), dir.Path(name)}).status, 0);
    CliResult uuInfo = RunCli({"info", dir.Path("sent.uu")});
    EXPECT_NE(uuInfo.out.find("stored name:  sealed\n"), std::string::npos) << uuInfo.out;
    EXPECT_NE(uuInfo.out.find("encoded:      sealed\n"), std::string::npos);

    ASSERT_EQ(::mkdir(dir.Path("out").c_str(), 0700), 0);
    // Decoding without -o writes to the current folder, so the test steps into an empty one, apart
    // from the source of the same name.
    InDirectory out(dir.Path("out"));
    // The default identity is found but is protected, and no passphrase is given: status 2, as for
    // other missing keys.
    CliResult missing = RunCli({"decode", dir.Path("sent.zrn")});
    EXPECT_EQ(missing.status, 2);
    CliResult decoded = RunCli({"decode", "--passphrase-file", pass, dir.Path("sent.zrn")});
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    EXPECT_EQ(ReadBytes(dir.Path("out/" + name)), data);
}

TEST_F(CliKeys, MethodThreeDecodesUnderItsSealedName)
{
    const std::string pass = WritePrivate(dir, "pass", "pw\n");
    // 204 characters are more than the whole 144-byte header, so the full name can come back only
    // from the sealed metadata.
    const std::string name = std::string(200, 'x') + ".txt";
    dir.Write(name, "hello");
    ASSERT_EQ(RunCli({"encode", "-e", "--passphrase-file", pass, "-o", dir.Path("s.zrn"), dir.Path(name)}).status, 0);
    // The name is nearly all x, so a stretch of four would betray even a shortened copy in the
    // header.
    EXPECT_EQ(ReadBytes(dir.Path("s.zrn")).find("xxxx"), std::string::npos);
    ASSERT_EQ(::mkdir(dir.Path("out").c_str(), 0700), 0);
    // Here -t picks the folder and the sealed name is joined to it.
    CliResult r = RunCli({"decode", "--passphrase-file", pass, "-t", dir.Path("out"), dir.Path("s.zrn")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(dir.Path("out/" + name)), "hello");
}

TEST_F(CliKeys, KeyErrorsAreUsageErrorsNamingThem)
{
    const std::string good = Keygen("a.zrn");
    std::string wrongCheck = good;
    // Changes one character to a different one whatever it was, so the key keeps its form and
    // length but no longer agrees with its check.
    wrongCheck[9] = wrongCheck[9] == 'a' ? 'b' : 'a';
    const std::string source = dir.Write("in.dat", "data");
    const std::string pass = WritePrivate(dir, "pass", "pw\n");
    const std::string list = dir.Write("list.txt", good + "\n# c\n" + wrongCheck + " Eve\n");
    struct Case {
        const char* name;
        Args args;
        std::string error;
    } cases[] = {
        {"WrongCheck", {"encode", "-r", wrongCheck, source},
         "recipient '" + wrongCheck + "': the key's check is wrong (mistyped or cut)"},
        {"Malformed", {"encode", "-r", "zarn1xyz", source}, "recipient 'zarn1xyz': not a ZARN key"},
        {"FileLine", {"encode", "-R", list, source},
         "recipients file '" + list + "' line 3: the key's check is wrong (mistyped or cut)"},
        {"MissingFile", {"encode", "-R", dir.Path("none"), source},
         "recipients file '" + dir.Path("none") + "' cannot be read: No such file or directory"},
        {"WithPassphrase", {"encode", "-r", good, "--passphrase-file", pass, source},
         "recipients (-r, -R) take the place of a passphrase: give one or the other"},
        {"StandardInputTwice", {"encode", "-R", "-", "-"}, "standard input can be read only once"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliResult r = RunCli(c.args);
        EXPECT_EQ(r.status, 2);
        // The whole error text is compared, including the hint, so a second message would be
        // noticed too.
        EXPECT_EQ(r.err, "zarn-cli: " + c.error + "\nTry 'zarn-cli --help'.\n");
        EXPECT_FALSE(Exists(dir.Path("in.zrn")));
    }
    // Keys on standard input.
    CliResult piped = RunCli({"encode", "-R", "-", source}, "# mine\n" + good + "\n");
    EXPECT_EQ(piped.status, 0) << piped.err;
}

// The prefix of a file to two recipients spoilt, reordered, cut or added to.
TEST_F(CliKeys, SpoiltStanzasAndMetadataAreRefusedWithNothingWritten)
{
    const std::string a = Keygen("a.zrn"), b = Keygen("b.zrn");
    const std::string source = dir.Write("in.dat", RandomBytes(70000, 8));
    // The recipient b is named first, so the stanza of a, whose identity decodes below, is the
    // second one. "Own" in the case names means that of a.
    ASSERT_EQ(RunCli({"encode", "--no-compress", "-r", b, "-r", a, "-o", dir.Path("in.zrn"), source}).status, 0);
    const std::string intact = ReadBytes(dir.Path("in.zrn"));
    // After the 144 header bytes come a byte 1, the number of stanzas and a zero byte, so the
    // stanzas start at 147.
    constexpr std::size_t Stanzas = 144 + 3;
    // Two stanzas of 80 bytes and the 24-byte header of the encrypted stream follow: 147 + 160 +
    // 24 = 331.
    constexpr std::size_t Metadata = Stanzas + 2 * 80 + 24;
    // Turning over one bit is a change at any position, whatever byte stands there.
    auto flipped = [&](std::size_t at) {
        std::string s = intact;
        s[at] = static_cast<char>(s[at] ^ 0x04);
        return s;
    };
    const std::string first = intact.substr(Stanzas, 80), second = intact.substr(Stanzas + 80, 80);
    // Puts the file together again with another count and other stanzas; everything from the
    // stream header at 307 on stays as it was. Count and stanzas are separate so that they can
    // also disagree, as in CountZero.
    auto withCount = [&](std::uint8_t count, const std::string& stanzas) {
        std::string s = intact.substr(0, 144) + std::string(1, '\x01') + std::string(1, static_cast<char>(count)) +
                        std::string(1, '\0') + stanzas + intact.substr(Stanzas + 160);
        return s;
    };
    const std::string notForUs = NotForUsLine;
    const std::string damaged = DamagedLine;
    // The message depends on whether the identity still opens a stanza. If its own is spoilt or
    // gone, the file is simply not for this key. If it opens, the key is right, and any other
    // change to the prefix shows up because the first sealed piece authenticates all bytes before
    // it: that is damage. The metadata piece takes 529 bytes, so leaving it out or doubling it
    // moves whole pieces.
    struct Case {
        const char* name;
        std::string bytes;
        std::string line;
    } cases[] = {
        {"OwnStanzaSpoilt", flipped(Stanzas + 80 + 30), notForUs},
        {"OtherStanzaSpoilt", flipped(Stanzas + 30), damaged},
        {"StanzasSwapped", withCount(2, second + first), damaged},
        {"OtherStanzaRemoved", withCount(1, second), damaged},
        {"OwnStanzaRemoved", withCount(1, first), notForUs},
        {"StanzaAdded", withCount(3, first + second + first), damaged},
        {"CountZero", withCount(0, first + second), damaged},
        {"StreamHeaderSpoilt", flipped(Metadata - 3), damaged},
        {"MetadataSpoilt", flipped(Metadata + 100), damaged},
        {"MetadataRemoved", intact.substr(0, Metadata) + intact.substr(Metadata + 529), damaged},
        {"MetadataTwice", intact.substr(0, Metadata + 529) + intact.substr(Metadata), damaged},
        {"HeaderSpoilt", flipped(20), damaged},
        {"DataSpoilt", flipped(intact.size() - 5), damaged},
        {"Cut", intact.substr(0, intact.size() - 1), damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string spoilt = dir.Write("spoilt.zrn", c.bytes);
        CliResult r = RunCli({"decode", "-i", dir.Path("a.zrn"), "-o", dir.Path("out.dat"), spoilt});
        // Whatever was spoilt, even if it is the last byte of the file, neither a destination nor
        // a temporary file may be left.
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "zarn-cli: " + spoilt + c.line);
        EXPECT_FALSE(Exists(dir.Path("out.dat")));
        EXPECT_TRUE(TempFilesLeft().empty());
    }
}

// A cost out of bounds is refused before any passphrase is asked.
TEST_F(CliKeys, KeyDerivationOutOfBoundsIsDamagedAtOnce)
{
    const std::string pass = WritePrivate(dir, "pass", "pw\n");
    // The intact file is made once, and each round below changes a single byte of its own copy.
    ASSERT_EQ(RunCli({"encode", "-e", "--no-compress", "--passphrase-file", pass, "-o", dir.Path("in.zrn"),
                      dir.Write("in.dat", "x")})
                  .status,
              0);
    std::string bytes = ReadBytes(dir.Path("in.zrn"));
    // Both positions lie shortly after the 144-byte header, in the part that tells how the key is
    // derived from the passphrase.
    for (const auto& [at, value] : {std::pair {145, '\x11'}, std::pair {152, '\x01'}}) {
        std::string spoilt = bytes;
        spoilt[at] = value;
        const std::string file = dir.Write("spoilt.zrn", spoilt);
        // With -p a passphrase would be asked for at the terminal. The empty prompt list shows
        // that the values were checked before that.
        ScriptedConsole console;
        CliResult r = console.Run({"decode", "-p", "-o", dir.Path("out.dat"), file});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "zarn-cli: " + file + DamagedLine);
        EXPECT_TRUE(console.prompts.empty());
        EXPECT_FALSE(Exists(dir.Path("out.dat")));
    }
}

// With its key, info shows what is sealed; a wrong key is a failure.
TEST_F(CliKeys, InfoOpensSealedTextsWithAKey)
{
    const std::string key = Keygen("a.zrn");
    Keygen("b.zrn");
    const std::string pass = WritePrivate(dir, "pass", "pw\n");
    // Differs from the right passphrase in the case of one letter.
    const std::string wrong = WritePrivate(dir, "wrong", "Pw\n");
    const std::string source = dir.Write("report.txt", "data");
    ASSERT_EQ(RunCli({"encode", "-r", key, "-m", "hi", "-o", dir.Path("m4.zrn"), source}).status, 0);
    ASSERT_EQ(RunCli({"encode", "-e", "--passphrase-file", pass, "-m", "hi", "-o", dir.Path("m3.zrn"), source}).status, 0);
    struct Case {
        const char* name;
        Args args;
        int status;
        // Tells whether the sealed texts must appear. The checks below compare with it in both
        // directions, so one flag demands the real name and rules out "sealed", or the reverse.
        // Having no key is no failure, as the last case shows with status 0.
        bool opened;
    } cases[] = {
        {"Identity", {"info", "-i", dir.Path("a.zrn"), dir.Path("m4.zrn")}, 0, true},
        {"OtherIdentity", {"info", "-i", dir.Path("b.zrn"), dir.Path("m4.zrn")}, 1, false},
        {"Passphrase", {"info", "--passphrase-file", pass, dir.Path("m3.zrn")}, 0, true},
        {"WrongPassphrase", {"info", "--passphrase-file", wrong, dir.Path("m3.zrn")}, 1, false},
        {"NoKey", {"info", dir.Path("m3.zrn")}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliResult r = RunCli(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out.find("stored name:  report.txt\n") != std::string::npos, c.opened) << r.out;
        EXPECT_EQ(r.out.find("message:      hi\n") != std::string::npos, c.opened);
        EXPECT_EQ(r.out.find("stored name:  sealed\n") != std::string::npos, !c.opened);
        // What decode would write: the sealed name, never the fallback ("m3", "m4").
        EXPECT_EQ(r.out.find("/report.txt\n") != std::string::npos, c.opened) << r.out;
        // The newline is part of the search, so this finds a line that ends in the fallback path
        // and not the path of m3.zrn itself.
        EXPECT_EQ(r.out.find(dir.Path("m3\n")), std::string::npos);
        EXPECT_EQ(r.out.find(dir.Path("m4\n")), std::string::npos);
        Args json = c.args;
        // Goes right after "info", which leaves the other arguments as they were. The JSON may
        // name an output only when the real name is known.
        json.insert(json.begin() + 1, "--json");
        const std::string line = RunCli(json).out;
        EXPECT_EQ(line.find("\"output\":") != std::string::npos, c.opened) << line;
    }
}

// A file to a recipient, opened with libsodium's own calls following the layout.
TEST_F(CliKeys, FileToARecipientDecryptsWithLibsodiumAlone)
{
    // sodium_init returns 1 if the library was already initialised, which is as good as 0; just a
    // negative result is a failure.
    ASSERT_GE(sodium_init(), 0);
    PublicKey pk {};
    unsigned char sk[crypto_box_SECRETKEYBYTES];
    ASSERT_EQ(crypto_box_keypair(pk.data(), sk), 0);
    // One full piece and a second of 77 bytes, so that a middle and a last piece both occur.
    const std::string data = RandomBytes(65536 + 77, 6);
    const std::string source = dir.Write("plain.bin", data);
    ASSERT_EQ(RunCli({"encode", "--no-compress", "-m", "note", "-r", PublicKeyText(pk), "-o", dir.Path("to.zrn"), source})
                  .status,
              0);
    const std::string bytes = ReadBytes(dir.Path("to.zrn"));
    const auto* u = reinterpret_cast<const unsigned char*>(bytes.data());
    // Header, stanza prefix, one stanza, stream header, metadata, then the two data pieces. Each
    // sealed piece is 17 bytes longer than its content: 65536 + 17 = 65553, and 77 + 17.
    ASSERT_EQ(bytes.size(), 144u + 3 + 80 + 24 + 529 + 65553 + 77 + 17);
    // The length 16 is given explicitly, because the zero bytes inside the literal would otherwise
    // end the string early.
    EXPECT_EQ(bytes.substr(0, 16), std::string("ZARN\0\x01\x02\x04\0\0\0\0\0\0\0\0", 16));
    // The header's 128 bytes after the first 16 are all zero: neither name nor message leaves a
    // trace there.
    EXPECT_EQ(std::string(bytes.begin() + 16, bytes.begin() + 144), std::string(128, '\0'));
    EXPECT_EQ(bytes.substr(144, 3), std::string("\x01\x01\x00", 3));
    unsigned char fileKey[32];
    // The stanza is a libsodium sealed box: the 32-byte file key and 48 bytes of overhead make its
    // 80 bytes. It starts at 144 + 3 = 147.
    ASSERT_EQ(crypto_box_seal_open(fileKey, u + 147, 80, pk.data(), sk), 0);
    crypto_secretstream_xchacha20poly1305_state state;
    // The 24-byte stream header follows the stanza at 147 + 80 = 227.
    ASSERT_EQ(crypto_secretstream_xchacha20poly1305_init_pull(&state, u + 227, fileKey), 0);
    std::vector<unsigned char> piece(65536);
    unsigned long long got = 0;
    unsigned char tag = 0;
    // The metadata starts at 227 + 24 = 251 and is pulled with the 251 bytes before it as
    // additional data. That ties header, stanzas and stream header to the key: a change in any of
    // them makes this call fail.
    ASSERT_EQ(crypto_secretstream_xchacha20poly1305_pull(&state, piece.data(), &got, &tag, u + 251, 529, u, 251), 0);
    // The PUSH tag sets the metadata apart from the data pieces, which are tagged MESSAGE or
    // FINAL.
    EXPECT_EQ(tag, crypto_secretstream_xchacha20poly1305_TAG_PUSH);
    // Metadata version 1, the name's 9 bytes, the message's 4 bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(piece.data()), 16), std::string("\x01\x09plain.bin\x04note", 16));
    std::string plain;
    // The data starts at 780. The first round takes 65553 bytes, the second the 94 that remain.
    // The pieces have to be pulled in file order, since the state moves on with each one.
    for (std::size_t at = 251 + 529; at < bytes.size();) {
        const std::size_t n = std::min<std::size_t>(65553, bytes.size() - at);
        ASSERT_EQ(crypto_secretstream_xchacha20poly1305_pull(&state, piece.data(), &got, &tag, u + at, n, nullptr, 0),
                  0);
        plain.append(reinterpret_cast<const char*>(piece.data()), got);
        at += n;
        // Just the piece that ends the file may carry FINAL; this is how a file cut off between
        // two pieces can be recognised.
        EXPECT_EQ(tag, at == bytes.size() ? crypto_secretstream_xchacha20poly1305_TAG_FINAL
                                          : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
    }
    EXPECT_EQ(plain, data);
}

// What the dialog's steps write to recipients zarn-cli decodes, and the other way round.
TEST_F(CliKeys, StepsAndStreamReadEachOthersFiles)
{
    const std::string key = Keygen("a.zrn");
    PublicKey parsed {};
    // The steps take recipients as parsed keys while zarn-cli takes their text, so the same key is
    // needed in both forms.
    ASSERT_EQ(ParsePublicKey(key, parsed), KeyTextCheck::Usable);
    for (bool uuencode : {false, true}) {
        SCOPED_TRACE(uuencode ? "uuencoded" : "binary");
        const std::string data = RandomBytes(3 * 65536 + 9, 12);
        const std::string source = dir.Write("in.dat", data);

        // Fresh operations for each direction and round, so that nothing found out about one file
        // carries over to the next.
        RecordingOperations steps;
        TransferRequest request;
        request.source = source;
        request.destination = dir.Path("steps.zrn");
        request.uuencode = uuencode;
        request.overwrite = true;
        request.recipients = {parsed};
        (void)steps.ProbeSource(request.source);
        // Encode is handed the Source member, so the request's source is probed just before.
        ASSERT_EQ(steps.Encode(request, steps.Source), TransferOutcome::Successful);
        CliResult decoded = RunCli({"decode", "-f", "-i", dir.Path("a.zrn"), "-o", dir.Path("s.out"), dir.Path("steps.zrn")});
        ASSERT_EQ(decoded.status, 0) << decoded.err;
        EXPECT_EQ(ReadBytes(dir.Path("s.out")), data);

        Args encode = {"encode", "-f", "-r", key, "-o", dir.Path("cli.zrn"), source};
        // The option belongs after the command name, hence the position one past the beginning.
        if (uuencode)
            encode.insert(encode.begin() + 1, "-u");
        ASSERT_EQ(RunCli(encode).status, 0);
        RecordingOperations back;
        // The identity is set before the file is probed and decoded. Nothing in the reading
        // request says that the file is uuencoded; in the second round this has to be recognised
        // from the file.
        back.IdentityFile = dir.Path("a.zrn");
        ASSERT_TRUE(back.ProbeSource(dir.Path("cli.zrn")));
        TransferRequest reading;
        reading.source = dir.Path("cli.zrn");
        reading.destination = dir.Path("c.out");
        reading.overwrite = true;
        ASSERT_EQ(back.Decode(reading, back.Source), TransferOutcome::Successful);
        EXPECT_EQ(ReadBytes(dir.Path("c.out")), data);
        // The name zarn-cli sealed into the file must also reach the steps, although the request
        // names its own destination.
        EXPECT_EQ(back.SealedFound.name, "in.dat");
    }
}

} // namespace
} // namespace zarn::test
