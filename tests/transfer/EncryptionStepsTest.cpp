/*
 * Runs EncryptFile and DecryptFile on real files and compares the host's recorded calls with exact
 * lists. The fixture gives both directions the same header, metadata and keys, so what one test
 * seals it can open again. Progress is checked to the byte over several chunks; injected file
 * faults must then end a run with a single report and with its progress closed.
 */
#include "transfer/EncryptionSteps.h"

#include <gtest/gtest.h>

#include "codec/Encryption.h"
#include "support/CheapKdf.h"
#include "support/FaultyFiles.h"
#include "support/Recording.h"
#include "support/TestFiles.h"

namespace zarn::test {
namespace {

using Calls = std::vector<std::string>;

// gtest builds a new fixture for each test, so each has its own empty folder and none sees
// another's files.
class EncryptionSteps : public ::testing::Test {
protected:
    TestDir dir;
    ZarnHeader header = SealedHeader(true, Encrypted);
    SealedMetadata metadata = MetadataFor("a.txt", "m", -1);
    FileKeys pw {"pw"};

    CheapKdf cheapKdf;
};

TEST_F(EncryptionSteps, ReportProgressInChunksAndPieces)
{
    // 131082 bytes: two full chunks of 65536 and a last one of 10.
    const std::string data = RandomBytes(2 * 65536 + 10);
    const std::string plain = dir.Write("plain", data);
    RecordingHost encryptor;
    ASSERT_TRUE(EncryptFile(encryptor, plain, dir.Path("sealed"), pw, header, metadata));
    // Encryption counts plain bytes, so the positions are the chunk ends and the last equals the
    // total.
    EXPECT_EQ(encryptor.calls, (Calls {"OpenProgress 2014", "SetTotal 131082", "SetPosition 65536",
                                       "SetPosition 131072", "SetPosition 131082", "CloseProgress"}));
    // 578 bytes stand beside the data and each of the three chunks grows by 17, which makes
    // 131711, the total that decryption reports below.
    EXPECT_EQ(ReadBytes(dir.Path("sealed")).size(), 49 + 529 + 131082 + 3 * 17u);

    RecordingHost decryptor;
    SealedMetadata opened;
    ASSERT_TRUE(DecryptFile(decryptor, dir.Path("sealed"), dir.Path("back"), pw, header, &opened));
    // Decryption counts sealed bytes: 49 first, then chunks of 65536 + 17 = 65553, giving 65602
    // and 131155. The 529 bytes share the chunks with the data: 529 + 131082 leaves 539 after two
    // full chunks, and 539 + 17 = 556 reaches 131711.
    EXPECT_EQ(decryptor.calls, (Calls {"OpenProgress 2015", "SetTotal 131711", "SetPosition 49",
                                       "SetPosition 65602", "SetPosition 131155", "SetPosition 131711",
                                       "CloseProgress"}));
    EXPECT_EQ(ReadBytes(dir.Path("back")), data);
    EXPECT_EQ(opened.name, "a.txt");
    EXPECT_EQ(opened.message, "m");
}

// Each case fails one operation, the `nth` of its kind on a file whose name ends in `suffix`, and
// expects the report for that file and no other.
TEST_F(EncryptionSteps, FileFaultsAreReportedOnce)
{
    // More than one chunk of 65536, so that there is a second read and a third write to fail.
    const std::string plain = dir.Write("plain", RandomBytes(70000));
    {
        // Sealed before any fault is set, as the decrypting cases need a good input.
        RecordingHost host;
        ASSERT_TRUE(EncryptFile(host, plain, dir.Path("sealed"), pw, header, metadata));
    }
    const std::string sealed = dir.Path("sealed");
    struct Case {
        const char* name;
        bool decrypt;
        FileOp op;
        int nth;
        std::string suffix;
        std::string report;
    } cases[] = {
        {"EncryptOpen", false, FileOp::OpenRead, 1, "plain", "ReportOpenReadError " + plain},
        {"EncryptRead", false, FileOp::Read, 2, "plain", "ReportReadError " + plain},
        {"EncryptCreate", false, FileOp::Create, 1, "out", "ReportCreateError " + dir.Path("out")},
        {"EncryptPrefixWrite", false, FileOp::Write, 1, "out", "ReportWriteError " + dir.Path("out")},
        {"EncryptChunkWrite", false, FileOp::Write, 3, "out", "ReportWriteError " + dir.Path("out")},
        {"DecryptPrefixRead", true, FileOp::Read, 1, "sealed", "ReportReadError " + sealed},
        {"DecryptChunkRead", true, FileOp::Read, 3, "sealed", "ReportReadError " + sealed},
        {"DecryptWrite", true, FileOp::Write, 2, "out", "ReportWriteError " + dir.Path("out")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so that `nth` counts from the start of this run.
        FaultyFiles faults;
        faults.Fail(c.op, c.nth, c.suffix);
        RecordingHost host;
        const bool done = c.decrypt ? DecryptFile(host, sealed, dir.Path("out"), pw, header)
                                    : EncryptFile(host, plain, dir.Path("out"), pw, header, metadata);
        EXPECT_FALSE(done);
        EXPECT_EQ(host.CallsStartingWith("Report"), Calls {c.report});
        EXPECT_TRUE(host.CallsStartingWith("MessageBox").empty());
        // Each progress opened must be closed on the failing paths too.
        EXPECT_EQ(host.openProgress, 0);
    }
}

// On Linux /dev/full opens normally and refuses each write for lack of space, so this must come
// out as a write error and not as a failed create.
TEST_F(EncryptionSteps, DestinationOnAFullDiskFails)
{
    const std::string plain = dir.Write("plain", RandomBytes(1000));
    RecordingHost host;
    EXPECT_FALSE(EncryptFile(host, plain, "/dev/full", pw, header, metadata));
    EXPECT_EQ(host.CallsStartingWith("Report"), Calls {"ReportWriteError /dev/full"});
}

} // namespace
} // namespace zarn::test
