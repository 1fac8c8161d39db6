// An identity tells its public key without its passphrase: its clear header
// message holds it; an unprotected one without it is read whole.
#include <cstring>

#include <gtest/gtest.h>

#include "codec/KeyText.h"
#include "codec/ZarnHeader.h"
#include "support/CheapKdf.h"
#include "support/TestFiles.h"
#include "transfer/IdentityFile.h"

namespace zarn::test {
namespace {

// The identity's bytes with its header message emptied, as identities were made before it held the key.
std::string WithoutMessage(std::string bytes)
{
    std::memset(bytes.data() + offsetof(ZarnHeader, Message), 0, MessageSize);
    return bytes;
}

TEST(IdentityPublicKey, IsToldWithoutThePassphrase)
{
    CheapKdf cheapKdf;
    TestDir dir;
    KeyPair pair;
    ASSERT_TRUE(MakeKeyPair(pair));
    std::string error;
    for (const char* passphrase : {"pw", ""}) {
        SCOPED_TRACE(*passphrase ? "protected" : "unprotected");
        const std::string path = dir.Path(*passphrase ? "protected.zrn" : "unprotected.zrn");
        ASSERT_EQ(WriteIdentity(path, pair, passphrase, false, error), IdentityWrite::Written);
        const std::string bytes = ReadBytes(path);
        EXPECT_EQ(PlainForm(*reinterpret_cast<const ZarnHeader*>(bytes.data())).MessageText(),
                  PublicKeyText(pair.publicKey));
        PublicKey key {};
        ASSERT_TRUE(IdentityPublicKey(path, key));
        EXPECT_EQ(key, pair.publicKey);
        // The message is authenticated with the rest: the identity still opens.
        KeyPair read;
        ASSERT_EQ(ReadIdentity(path, passphrase, read), Failure::None);
        EXPECT_EQ(read.publicKey, pair.publicKey);

        const std::string old = dir.Write("old.zrn", WithoutMessage(bytes));
        key = {};
        EXPECT_EQ(IdentityPublicKey(old, key), !*passphrase);
        EXPECT_EQ(key, *passphrase ? PublicKey {} : pair.publicKey);
    }
    PublicKey key {};
    EXPECT_FALSE(IdentityPublicKey(dir.Path("none.zrn"), key));
    EXPECT_FALSE(IdentityPublicKey(dir.Write("text.txt", std::string(200, 'x')), key));
}

} // namespace
} // namespace zarn::test
