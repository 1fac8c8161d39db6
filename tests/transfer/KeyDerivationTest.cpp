/*
 * Checks a key derivation that can be stopped while it runs. A finished one must give the same key
 * as the plain DeriveKey, and a stopped one must leave the key empty. The stop request and the
 * wait hook are shared by the whole process, so the fixture resets them around each test.
 */
#include "transfer/KeyDerivation.h"

#include <gtest/gtest.h>
#include <atomic>

#include "platform/Interrupt.h"

namespace zarn::test {
namespace {

const std::array<std::uint8_t, KdfSaltSize> Salt {1, 2, 3};
const std::string Passphrase = "pass phrase";

std::span<const std::uint8_t> Bytes(const std::string& s)
{
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Counts the hook's calls; atomic, so that the count holds whichever thread makes them.
std::atomic<int> waits {0};

class KeyDerivation : public ::testing::Test {
protected:
    // A stop left by an earlier test would end the derivation before it began.
    void SetUp() override
    {
        platform::ClearStop();
        waits = 0;
    }
    void TearDown() override
    {
        // The hook goes as well, or later derivations in this process would still call it.
        SetDerivationWait(nullptr);
        platform::ClearStop();
    }
};

TEST_F(KeyDerivation, GivesLibsodiumsKeyWhileTheWaitHookRuns)
{
    SetDerivationWait([] { ++waits; });
    const KdfCost cost {2, 32768};
    SecretBytes key;
    ASSERT_EQ(DeriveKeyUnlessStopped(Bytes(Passphrase), Salt, cost, key), Derivation::Done);
    SecretBytes expected;
    ASSERT_TRUE(DeriveKey(Bytes(Passphrase), Salt, cost, expected));
    // Must hold before the comparison, which reads KeySize bytes from the key.
    ASSERT_EQ(key.Size(), KeySize);
    EXPECT_TRUE(std::equal(key.Data(), key.Data() + KeySize, expected.Data()));
}

// A costly derivation: the first wait requests a stop, which ends it there.
TEST_F(KeyDerivation, AStopEndsTheWaitAtOnce)
{
    SetDerivationWait([] {
        ++waits;
        platform::RequestStop(15);
    });
    SecretBytes key;
    EXPECT_EQ(DeriveKeyUnlessStopped(Bytes(Passphrase), Salt, {4, 131072}, key), Derivation::Stopped);
    // A count of exactly one shows that the derivation did not go on to wait again after the stop.
    EXPECT_EQ(waits.load(), 1);
    EXPECT_EQ(key.Size(), 0u);
}

TEST_F(KeyDerivation, AStopBeforeDerivesNothing)
{
    // The stop comes first here, so even the cheapest derivation must not be started.
    platform::RequestStop(2);
    SecretBytes key;
    EXPECT_EQ(DeriveKeyUnlessStopped(Bytes(Passphrase), Salt, {1, 8}, key), Derivation::Stopped);
    EXPECT_EQ(key.Size(), 0u);
}

} // namespace
} // namespace zarn::test
