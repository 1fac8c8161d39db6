// SSH ed25519 keys as recipients and identities, from a fixed key pair made
// by ssh-keygen.
#include "codec/SshKeys.h"

#include <gtest/gtest.h>
#include <sodium.h>

namespace zarn::test {
namespace {

const std::string FixturePublic =
    "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIA1xWg0mNFeUqegsyLrjuo8w3dogJkpHLskeRKFJ5nOs fixture@zarn";
const std::string FixturePrivate = "-----BEGIN OPENSSH PRIVATE KEY-----\n"
                                   "b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQAAAAAAAAABAAAAMwAAAAtzc2gtZW\n"
                                   "QyNTUxOQAAACANcVoNJjRXlKnoLMi647qPMN3aICZKRy7JHkShSeZzrAAAAJBdgzssXYM7\n"
                                   "LAAAAAtzc2gtZWQyNTUxOQAAACANcVoNJjRXlKnoLMi647qPMN3aICZKRy7JHkShSeZzrA\n"
                                   "AAAECAgMSzeNzgrohHBx50xwNRaP/BGdF/Dtho6yqvBsT2og1xWg0mNFeUqegsyLrjuo8w\n"
                                   "3dogJkpHLskeRKFJ5nOsAAAADGZpeHR1cmVAemFybgE=\n"
                                   "-----END OPENSSH PRIVATE KEY-----\n";
// The same kind of key, protected by the passphrase "secret".
const std::string FixtureEncrypted = "-----BEGIN OPENSSH PRIVATE KEY-----\n"
                                     "b3BlbnNzaC1rZXktdjEAAAAACmFlczI1Ni1jdHIAAAAGYmNyeXB0AAAAGAAAABCWLMc17o\n"
                                     "SEh5Xr7IoZQO5TAAAAEAAAAAEAAAAzAAAAC3NzaC1lZDI1NTE5AAAAIDesHR/Si8Lq9BER\n"
                                     "zb1wMxhSHHtxj/H7VoRV2x1uLBT0AAAAkKrTNK1kzGqTGNNTq1Th+7t8Viw99rMchu+LDy\n"
                                     "D8Xkd5HxXd/Zt+EjDXNp9ObpiiQzU6vlhqolixrRtzyyOoyLYZcoscA1wBNW6hZQOnMd+k\n"
                                     "q0UzouHlPLH3nU7DdRTrF8yaAMbyBqLMktGfzXIKDGCs2e40o8MUED4kpnj/xGB/YXTRLP\n"
                                     "RrXAzFxONtaombHw==\n"
                                     "-----END OPENSSH PRIVATE KEY-----\n";

// The public line and the private file give one X25519 pair: a file sealed
// to the one opens with the other.
TEST(SshKeys, PublicLineAndPrivateFileMakeOnePair)
{
    ASSERT_GE(sodium_init(), 0);
    PublicKey key {};
    std::string comment;
    ASSERT_EQ(ParseSshPublicKey(FixturePublic, key, comment), SshKeyCheck::Usable);
    EXPECT_EQ(comment, "fixture@zarn");
    KeyPair pair;
    ASSERT_TRUE(IsSshPrivateKey("\n" + FixturePrivate));
    ASSERT_EQ(ParseSshPrivateKey(FixturePrivate, pair), SshKeyCheck::Usable);
    EXPECT_EQ(pair.publicKey, key);

    SecretBytes fileKey, opened;
    std::vector<std::uint8_t> keyPart;
    ASSERT_TRUE(SealFileKey(std::vector<PublicKey> {key}, fileKey, keyPart));
    keyPart.resize(RecipientsPrefixSize(1));
    ASSERT_EQ(OpenFileKey(keyPart, std::span<const KeyPair>(&pair, 1), opened), OpenResult::Ok);
    EXPECT_TRUE(std::equal(opened.View().begin(), opened.View().end(), fileKey.View().begin()));
}

TEST(SshKeys, LinesOfPubAndAuthorizedKeysFiles)
{
    ASSERT_GE(sodium_init(), 0);
    PublicKey expected {};
    std::string comment;
    ASSERT_EQ(ParseSshPublicKey(FixturePublic, expected, comment), SshKeyCheck::Usable);
    const std::string blob = "AAAAC3NzaC1lZDI1NTE5AAAAIA1xWg0mNFeUqegsyLrjuo8w3dogJkpHLskeRKFJ5nOs";
    const struct {
        const char* name;
        std::string line;
        SshKeyCheck check;
        const char* comment;
    } cases[] = {
        {"NoComment", "ssh-ed25519 " + blob, SshKeyCheck::Usable, ""},
        {"Blanks", "  ssh-ed25519\t" + blob + "  two words \r", SshKeyCheck::Usable, "two words"},
        {"Options", "no-pty,from=\"10.0.0.1, 10.0.0.2\" ssh-ed25519 " + blob + " me", SshKeyCheck::Usable, "me"},
        {"Rsa", "ssh-rsa AAAAB3NzaC1yc2EAAAADAQABAAAAgQDSRz1P other", SshKeyCheck::OtherType, ""},
        {"Ecdsa", "ecdsa-sha2-nistp256 AAAAE2VjZHNh x", SshKeyCheck::OtherType, ""},
        {"Security", "sk-ssh-ed25519@openssh.com AAAA x", SshKeyCheck::OtherType, ""},
        {"Cut", "ssh-ed25519 " + blob.substr(0, 60), SshKeyCheck::Malformed, ""},
        {"NoBase64", "ssh-ed25519 AAAA*AAA", SshKeyCheck::Malformed, ""},
        {"TypeDiffersInBlob", "ssh-ed25519 AAAAB3NzaC1yc2EAAAADAQABAAAAgQDSRz1P", SshKeyCheck::Malformed, ""},
        {"NoKey", "zarn1abc label", SshKeyCheck::NotSsh, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PublicKey key {};
        std::string text;
        EXPECT_EQ(ParseSshPublicKey(c.line, key, text), c.check);
        if (c.check == SshKeyCheck::Usable) {
            EXPECT_EQ(key, expected);
            EXPECT_EQ(text, c.comment);
        }
    }
}

TEST(SshKeys, PrivateKeysThatCannotServeAreToldApart)
{
    ASSERT_GE(sodium_init(), 0);
    KeyPair pair;
    EXPECT_EQ(ParseSshPrivateKey(FixtureEncrypted, pair), SshKeyCheck::Encrypted);
    EXPECT_NE(SshKeyProblem(SshKeyCheck::Encrypted).find("encrypted with a passphrase"), std::string::npos);
    std::string cut = FixturePrivate;
    cut.erase(cut.find("AAAECAgM"), 20);
    EXPECT_EQ(ParseSshPrivateKey(cut, pair), SshKeyCheck::Malformed);
    std::string noEnd = FixturePrivate.substr(0, FixturePrivate.find("-----END"));
    EXPECT_EQ(ParseSshPrivateKey(noEnd, pair), SshKeyCheck::Malformed);
    EXPECT_EQ(ParseSshPrivateKey("# ZARN identity\n", pair), SshKeyCheck::NotSsh);
}

TEST(SshKeys, RecipientsFilesTakeThemAndSkipOtherTypes)
{
    ASSERT_GE(sodium_init(), 0);
    KeyPair zarn;
    ASSERT_TRUE(MakeKeyPair(zarn));
    const std::string text = "# friends\n" + PublicKeyText(zarn.publicKey) + " Zoe\n" + FixturePublic +
                             "\nssh-rsa AAAAB3NzaC1yc2EAAAADAQABAAAAgQDSRz1P old\n";
    std::vector<Recipient> recipients;
    std::string error;
    std::size_t skipped = 0;
    ASSERT_TRUE(ParseRecipients(text, recipients, error, &skipped)) << error;
    ASSERT_EQ(recipients.size(), 2u);
    EXPECT_EQ(recipients[0].label, "Zoe");
    EXPECT_EQ(recipients[1].label, "fixture@zarn");
    EXPECT_EQ(skipped, 1u);
    recipients.clear();
    EXPECT_FALSE(ParseRecipients("ssh-ed25519 AAAAC3Nza\n", recipients, error));
    EXPECT_EQ(error, "line 1: not a valid ssh-ed25519 key");
}

} // namespace
} // namespace zarn::test
