// Key texts, recipients files, identities and method 4's sealed file keys.
#include "codec/Recipients.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <algorithm>

#include "codec/Identity.h"
#include "support/TestFiles.h"

namespace zarn::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

KeyPair NewPair()
{
    KeyPair pair;
    EXPECT_TRUE(MakeKeyPair(pair));
    return pair;
}

TEST(KeyText, EncodesTheKeyAndItsCheckInBase32)
{
    ASSERT_GE(sodium_init(), 0);
    PublicKey key {};
    const std::string zero = PublicKeyText(key);
    // 32 zero bytes, then the first 3 bytes of their BLAKE2b-256.
    std::uint8_t digest[32];
    crypto_generichash(digest, sizeof digest, key.data(), key.size(), nullptr, 0);
    ASSERT_EQ(zero.size(), 5u + 56);
    EXPECT_EQ(zero.substr(0, 5 + 51), "zarn1" + std::string(51, 'a'));
    // The last 5 characters hold the 24 check bits after one zero bit of the key.
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyz234567";
    const std::uint32_t check = digest[0] << 16 | digest[1] << 8 | digest[2];
    std::string tail;
    for (int shift = 20; shift >= 0; shift -= 5)
        tail += alphabet[(check >> shift) & 31];
    EXPECT_EQ(zero.substr(56), tail);

    const KeyPair pair = NewPair();
    const std::string text = PublicKeyText(pair.publicKey);
    PublicKey back {};
    ASSERT_EQ(ParsePublicKey(text, back), KeyTextCheck::Usable);
    EXPECT_EQ(back, pair.publicKey);
    std::string upper = text;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    ASSERT_EQ(ParsePublicKey(upper, back), KeyTextCheck::Usable);
    EXPECT_EQ(back, pair.publicKey);

    const SecretString secret = SecretKeyText(std::span<const std::uint8_t, KeyBytes>(pair.secretKey.Data(), KeyBytes));
    EXPECT_EQ(secret.substr(0, 11), "zarnsecret1");
    SecretBytes secretBack;
    ASSERT_EQ(ParseSecretKey(std::string_view(secret.data(), secret.size()), secretBack), KeyTextCheck::Usable);
    EXPECT_EQ(Bytes(secretBack.View().begin(), secretBack.View().end()),
              Bytes(pair.secretKey.View().begin(), pair.secretKey.View().end()));
}

TEST(KeyText, RefusesWhatIsNoKey)
{
    const std::string good = PublicKeyText(NewPair().publicKey);
    auto with = [&](std::size_t at, char c) {
        std::string t = good;
        t[at] = c;
        return t;
    };
    const std::string secret(SecretKeyText(std::span<const std::uint8_t, KeyBytes>(NewPair().secretKey.Data(), KeyBytes))
                                 .c_str());
    struct Case {
        const char* name;
        std::string text;
        KeyTextCheck expected;
    } cases[] = {
        {"Empty", "", KeyTextCheck::Malformed},
        {"PrefixAlone", "zarn1", KeyTextCheck::Malformed},
        {"OneShort", good.substr(0, good.size() - 1), KeyTextCheck::Malformed},
        {"OneLong", good + "a", KeyTextCheck::Malformed},
        {"OtherPrefix", "zarn2" + good.substr(5), KeyTextCheck::Malformed},
        {"NotInAlphabet", with(20, '1'), KeyTextCheck::Malformed},
        {"Padding", with(60, '='), KeyTextCheck::Malformed},
        {"SecretKeyAsPublic", secret, KeyTextCheck::Malformed},
        {"KeyCharacterChanged", with(10, good[10] == 'q' ? 'r' : 'q'), KeyTextCheck::WrongCheck},
        {"CheckCharacterChanged", with(good.size() - 1, good.back() == 'q' ? 'r' : 'q'), KeyTextCheck::WrongCheck},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PublicKey key {};
        EXPECT_EQ(ParsePublicKey(c.text, key), c.expected);
    }
}

TEST(RecipientsFile, ReadsKeysLabelsCommentsAndBlankLines)
{
    const KeyPair a = NewPair(), b = NewPair();
    const std::string text = "# my friends\n\n" + PublicKeyText(a.publicKey) + "\n  " + PublicKeyText(b.publicKey) +
                             "   Bob at work \r\n   \n";
    std::vector<Recipient> recipients;
    std::string error;
    ASSERT_TRUE(ParseRecipients(text, recipients, error)) << error;
    ASSERT_EQ(recipients.size(), 2u);
    EXPECT_EQ(recipients[0].key, a.publicKey);
    EXPECT_EQ(recipients[0].label, "");
    EXPECT_EQ(recipients[1].key, b.publicKey);
    EXPECT_EQ(recipients[1].label, "Bob at work");
}

TEST(RecipientsFile, NamesTheLineAndTheReasonOfAnError)
{
    const std::string good = PublicKeyText(NewPair().publicKey);
    std::string wrongCheck = good;
    wrongCheck[8] = wrongCheck[8] == 'a' ? 'b' : 'a';
    struct Case {
        const char* name;
        std::string text;
        std::string error;
    } cases[] = {
        {"WrongCheck", "# c\n" + good + "\n" + wrongCheck + " label\n", "line 3: " + std::string(KeyTextProblem(KeyTextCheck::WrongCheck))},
        {"Malformed", "zarn1abc\n", "line 1: not a ZARN key"},
        {"LabelFirst", "\nfriend " + good + "\n", "line 2: not a ZARN key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Recipient> recipients;
        std::string error;
        EXPECT_FALSE(ParseRecipients(c.text, recipients, error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(Identity, TextHoldsBothKeysAndReadsBack)
{
    const KeyPair pair = NewPair();
    const SecretString text = IdentityText(pair);
    const std::string_view view(text.data(), text.size());
    EXPECT_TRUE(view.starts_with("# ZARN identity\n# public key: " + PublicKeyText(pair.publicKey) + "\nzarnsecret1"));
    KeyPair back;
    ASSERT_TRUE(ParseIdentity(view, back));
    EXPECT_EQ(back.publicKey, pair.publicKey);
    EXPECT_FALSE(ParseIdentity("# ZARN identity\n# public key: " + PublicKeyText(pair.publicKey) + "\n", back));
}

// Each of three recipients opens the file key; a fourth does not.
TEST(SealedFileKey, OpensForEachRecipientAndNoOther)
{
    const KeyPair pairs[] = {NewPair(), NewPair(), NewPair()};
    const std::vector<PublicKey> recipients = {pairs[0].publicKey, pairs[1].publicKey, pairs[2].publicKey};
    SecretBytes fileKey;
    std::vector<std::uint8_t> keyPart;
    ASSERT_TRUE(SealFileKey(recipients, fileKey, keyPart));
    ASSERT_EQ(keyPart.size(), 3 + 3 * 80u);
    EXPECT_EQ(Bytes(keyPart.begin(), keyPart.begin() + 3), (Bytes {1, 3, 0}));
    std::vector<std::uint8_t> prefix = keyPart;
    prefix.resize(RecipientsPrefixSize(3));
    for (const KeyPair& pair : pairs) {
        KeyPair copy;
        ASSERT_TRUE(KeyPairOf(pair.secretKey, copy));
        std::vector<KeyPair> identities;
        identities.push_back(std::move(copy));
        SecretBytes opened;
        ASSERT_EQ(OpenFileKey(prefix, identities, opened), OpenResult::Ok);
        EXPECT_EQ(Bytes(opened.View().begin(), opened.View().end()), Bytes(fileKey.View().begin(), fileKey.View().end()));
    }
    std::vector<KeyPair> stranger;
    stranger.push_back(NewPair());
    SecretBytes opened;
    EXPECT_EQ(OpenFileKey(prefix, stranger, opened), OpenResult::NotForUs);
    EXPECT_EQ(OpenFileKey({prefix.data(), prefix.size() - 1}, stranger, opened), OpenResult::Damaged);
    EXPECT_FALSE(SealFileKey({}, fileKey, keyPart));
    EXPECT_FALSE(SealFileKey(std::vector<PublicKey>(1001), fileKey, keyPart));
}

TEST(SealedFileKey, CountMustBeOneTo1000)
{
    struct Case {
        Bytes bytes;
        OpenResult expected;
    } cases[] = {
        {{1, 1, 0}, OpenResult::Ok},       {{1, 0xE8, 3}, OpenResult::Ok},      {{1, 0, 0}, OpenResult::Damaged},
        {{1, 0xE9, 3}, OpenResult::Damaged}, {{2, 1, 0}, OpenResult::UnknownLayout}, {{0, 1, 0}, OpenResult::UnknownLayout},
    };
    for (const Case& c : cases) {
        std::size_t count = 0;
        EXPECT_EQ(ParseRecipientCount(std::span<const std::uint8_t, 3>(c.bytes.data(), 3), count), c.expected);
    }
}

} // namespace
} // namespace zarn::test
