/*
 * Encodes the same data through the dialog's step pipeline and through the streaming engine and
 * requires identical bytes, then decodes the results and compares them with the data. The step run
 * comes first and serves as the reference; its settings are read back from the host as the request
 * for the stream runs. Both draw from global random sources, so these are reset before each
 * encoding run that is compared. Two further tests use the stream alone, for data of differing
 * compressibility and for how long the passphrase is read.
 */
#include <gtest/gtest.h>

#include "codec/Encryption.h"
#include "codec/Generator.h"
#include "transfer/Uuencode.h"
#include "transfer/Names.h"
#include "app/PipelineFixture.h"
#include "transfer/FixedRandomness.h"
#include "transfer/StreamFixture.h"
#include "support/CheapKdf.h"

namespace zarn::test {
namespace {

struct Combo {
    bool compress;
    bool scramble;
    bool uuencode;
    bool answerYes;
    bool uuencodedSource;
};

// Builds the test name from all five options, so no two combinations share one. Compression and
// uuencoding alone give "CompressNoPassUuNo".
std::string Name(const Combo& c)
{
    return std::string(c.compress ? "Compress" : "Plain") + (c.scramble ? "Pass" : "NoPass") +
           (c.uuencode ? "Uu" : "") + (c.answerYes ? "Yes" : "No") + (c.uuencodedSource ? "FromUu" : "");
}

std::vector<Combo> AllCombos()
{
    // Two values for each of five options make 32 combinations.
    std::vector<Combo> combos;
    for (bool compress : {false, true})
        for (bool scramble : {false, true})
            for (bool uu : {false, true})
                for (bool yes : {false, true})
                    for (bool uuSource : {false, true})
                        combos.push_back({compress, scramble, uu, yes, uuSource});
    return combos;
}

// Sizes where the blocks, the jobs and the uuencoded lines change.
const std::size_t Sizes[] = {0, 1, 29967, 29968, 29969, 59936, 65536, 2 * 1024 * 1024 + 7};

std::string Data(std::size_t n)
{
    // Compressible text with stretches of noise, so both block forms occur.
    std::string text = TextBytes(n);
    std::string noise = RandomBytes(n, 7);
    // The first 20000 of each 100000 bytes become noise. The inner bound stops at n: with 29969
    // bytes, 20000 are noise and 9969 stay text, and below 20000 all of it is noise.
    for (std::size_t at = 0; at < n; at += 100000)
        for (std::size_t i = at; i < std::min(n, at + 20000); ++i)
            text[i] = noise[i];
    return text;
}

// The source of a case: the data as it is, or uuencoded.
std::string WriteSource(const TestDir& dir, const std::string& data, bool uuencoded)
{
    std::string source = dir.Write("report.txt", data);
    if (!uuencoded)
        return source;
    // A host of its own keeps the calls of this preparation out of the records the tests look at.
    RecordingHost encoder;
    EXPECT_TRUE(UuEncodeFile(encoder, source, dir.Path("mail.uue"), "report.txt"));
    return dir.Path("mail.uue");
}

// PipelineTest supplies the directory, the host and the dialog; the parameter adds the options.
class StreamIdentity : public PipelineTest, public ::testing::WithParamInterface<Combo> {};

TEST_P(StreamIdentity, WritesTheStepPipelinesBytesAndDecodesBothWays)
{
    const Combo& c = GetParam();
    const std::string passphrase = c.scramble ? "secret" : "";
    for (std::size_t size : Sizes) {
        SCOPED_TRACE(size);
        const std::string data = Data(size);
        const std::string source = WriteSource(dir, data, c.uuencodedSource);
        const std::string sourceBytes = ReadBytes(source);
        const std::string encoded = dir.Path("out.zrn");

        // Encoding moves the generator on, so the same seed is set again before each stream run
        // below. Otherwise the scrambled bytes could not match.
        RandomSeed = 4242;
        Dialog(source, encoded, c.compress, c.uuencode, passphrase, "a message");
        // The scripted reply to the header question, which the stream run gets as headerAnswer
        // instead.
        host.answers = {c.answerYes ? IDYES : IDNO};
        host.EncodeSource();
        ASSERT_EQ(Outcome(), "Operation successful.");
        const std::string stepBytes = ReadBytes(encoded);
        const std::uint32_t stepSeed = RandomSeed;

        // The same run as the dialog's, its question answered in the request.
        TransferRequest request = host.ReadRequest();
        request.askHeader = false;
        request.headerAnswer = c.answerYes;
        for (unsigned threads : {1u, 2u, 7u}) {
            SCOPED_TRACE(threads);
            RandomSeed = 4242;
            RecordingHost streamHost;
            // Varies how the source arrives: 29967 is a multiple of three and comes in reads of up
            // to 1 MiB, 29968 in reads of 4096 bytes. The result must not depend on it.
            StreamRun run = RunStream(streamHost, request, sourceBytes, false, threads, size % 3 ? 4096 : 1 << 20);
            ASSERT_EQ(run.outcome, TransferOutcome::Successful);
            EXPECT_EQ(run.kind.uuencoded, c.uuencodedSource);
            // Compared as a bool so that a mismatch prints the lengths and the first differing
            // offset, not megabytes of data. This form of std::mismatch stops at the end of the
            // shorter string.
            ASSERT_TRUE(run.bytes == stepBytes)
                << "stream " << run.bytes.size() << " step " << stepBytes.size() << " first difference at "
                << std::mismatch(run.bytes.begin(), run.bytes.end(), stepBytes.begin(), stepBytes.end()).first -
                       run.bytes.begin() << " " << run.bytes.substr(0, 8) << "/" << stepBytes.substr(0, 8);
            // The stream must also draw exactly as often as the steps, or whatever uses the
            // generator next would differ.
            EXPECT_EQ(RandomSeed, stepSeed);
            EXPECT_TRUE(streamHost.CallsStartingWith("Report").empty());
            EXPECT_EQ(streamHost.openProgress, 0);
        }

        // Back again: the stream and the steps restore the same bytes.
        const bool headed = c.compress || c.scramble || c.answerYes;
        TransferRequest back;
        back.passphrase = passphrase;
        RecordingHost streamHost;
        RandomSeed = 5;
        StreamRun decoded = RunStream(streamHost, back, stepBytes, headed, 3, 65536);
        const std::uint32_t streamSeed = RandomSeed;
        if (!headed) {
            // A uuencoded result without a header decodes as a plain uuencoded text.
            back.compress = false;
            // With neither compression nor a header, encoding adds nothing of its own, and what
            // comes out is the plain data.
            back.headerAnswer = false;
            RandomSeed = 1;
            decoded = RunStream(streamHost, back, stepBytes, false, 3, 65536);
        }
        ASSERT_EQ(decoded.outcome, TransferOutcome::Successful);
        EXPECT_EQ(decoded.kind.hasHeader, headed);
        EXPECT_EQ(decoded.kind.uuencoded, c.uuencode);
        EXPECT_TRUE(decoded.bytes == data);
        if (headed) {
            // Descrambling leaves the generator where the steps' draws leave it.
            RandomSeed = 5;
            ASSERT_EQ(DecodeAsDialog(encoded, passphrase), "Operation successful.");
            if (c.scramble) {
                EXPECT_EQ(RandomSeed, streamSeed);
            }
            // The dialog's decoding writes to the file named back, so `encoded` stays as it was.
            EXPECT_TRUE(ReadBytes(dir.Path("back")) == data);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Options, StreamIdentity, ::testing::ValuesIn(AllCombos()),
                         [](const auto& info) { return Name(info.param); });

// Records of every length: many tiny ones fill a job's count before its
// bytes, whole ones its bytes first.
TEST(StreamRecords, RestoresDataOfEveryCompressibility)
{
    const struct {
        const char* name;
        std::string data;
    } cases[] = {
        {"Zeros", std::string(5 << 20, '\0')},
        {"Noise", RandomBytes(3 << 20, 5)},
        {"ZerosThenNoise", std::string(3 << 20, '\0') + RandomBytes(1 << 20, 6) + std::string(1 << 20, 'a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TransferRequest request;
        request.source = "in.bin";
        request.destination = "out.zrn";
        RecordingHost encoder;
        StreamRun encoded = RunStream(encoder, request, c.data, false, 3);
        ASSERT_EQ(encoded.outcome, TransferOutcome::Successful);
        for (unsigned threads : {1u, 6u}) {
            SCOPED_TRACE(threads);
            RecordingHost decoder;
            // Reads of 5000 bytes do not line up with the records, so a record can begin in one
            // read and end in a later one.
            StreamRun decoded = RunStream(decoder, TransferRequest {}, encoded.bytes, true, threads, 5000);
            ASSERT_EQ(decoded.outcome, TransferOutcome::Successful);
            EXPECT_TRUE(decoded.bytes == c.data);
        }
    }
}

// The caller wipes the passphrase once the run says it has taken it: the run
// reads it no more, in either direction, scrambled or encrypted.
TEST(StreamPassphrase, IsTakenOnceAndReadNoMoreAfter)
{
    CheapKdf cheapKdf;
    const std::string data = TextBytes(200000);
    for (Protection protection : {Protection::Scramble, Protection::Encrypt}) {
        SCOPED_TRACE(protection == Protection::Encrypt ? "encrypted" : "scrambled");
        // Holds the input of the next pass: first the data, then the encoded file. The loop must
        // therefore encode before it decodes.
        std::string encoded = data;
        for (bool decode : {false, true}) {
            SCOPED_TRACE(decode ? "decode" : "encode");
            // Made anew for each pass, because the callback below destroys the passphrase in it.
            TransferRequest request;
            request.source = "in.bin";
            request.destination = "out.zrn";
            request.protection = protection;
            request.passphrase = "seven words of a long passphrase";
            int taken = 0;
            // The callback overwrites the very string the run was given, as RunStream takes the
            // request by reference. An encoder that read it too late might still succeed, but its
            // file would be made under the wrong passphrase, and the decoding pass, which starts
            // from the real one, would fail.
            request.passphraseTaken = [&] {
                ++taken;
                std::fill(request.passphrase.begin(), request.passphrase.end(), 'x');
            };
            RecordingHost host;
            StreamRun run = RunStream(host, request, encoded, decode, 3);
            ASSERT_EQ(run.outcome, TransferOutcome::Successful);
            EXPECT_EQ(taken, 1);
            if (decode) {
                EXPECT_TRUE(run.bytes == data);
            }
            encoded = run.bytes;
        }
    }
}

// The options of an encrypted run. The passphrase is always set, and the header question is not
// varied.
struct EncryptCombo {
    bool compress;
    bool uuencode;
    bool uuencodedSource;
};

std::vector<EncryptCombo> EncryptCombos()
{
    std::vector<EncryptCombo> combos;
    for (bool compress : {false, true})
        for (bool uu : {false, true})
            combos.push_back({compress, uu, false});
    // A uuencoded source is tried in one combination only, which makes five in all.
    combos.push_back({true, true, true});
    return combos;
}

// Sizes where the pieces of the encrypted data change.
const std::size_t EncryptSizes[] = {0, 1, 65535, 65536, 65537, 3 * 65536, 3 * 1024 * 1024 + 5};

class EncryptedStreamIdentity : public PipelineTest, public ::testing::WithParamInterface<EncryptCombo> {
protected:
    // Members of the fixture, so both are in place before the test body starts and stay until it
    // ends.
    CheapKdf cheapKdf;
    FixedRandomness randomness;
};

// With the same salt and stream header drawn, the stream writes the steps'
// bytes; each decodes the other's result.
TEST_P(EncryptedStreamIdentity, WritesTheStepPipelinesBytesAndDecodesBothWays)
{
    const EncryptCombo& c = GetParam();
    const std::string passphrase = "a longer passphrase than the scrambler's thirty bytes";
    for (std::size_t size : EncryptSizes) {
        SCOPED_TRACE(size);
        const std::string data = Data(size);
        const std::string source = WriteSource(dir, data, c.uuencodedSource);
        const std::string sourceBytes = ReadBytes(source);
        const std::string encoded = dir.Path("out.zrn");

        RandomSeed = 4242;
        // Encryption draws its salt and stream header from this source and not from RandomSeed, so
        // both have to be reset before each run that is compared.
        FixedRandomness::Reset();
        Dialog(source, encoded, c.compress, c.uuencode, passphrase, "a message");
        // Set after Dialog has filled in the other controls and before EncodeSource acts on them.
        host.checks[item::Encrypt] = 1;
        host.EncodeSource();
        ASSERT_EQ(Outcome(), "Operation successful.");
        const std::string stepBytes = ReadBytes(encoded);
        const std::uint32_t stepSeed = RandomSeed;

        // The same run as the dialog's.
        TransferRequest request = host.ReadRequest();
        // The stream asks nothing, which the check for message boxes below relies on.
        request.askHeader = false;
        std::string streamBytes;
        for (unsigned threads : {1u, 2u, 7u}) {
            SCOPED_TRACE(threads);
            RandomSeed = 4242;
            FixedRandomness::Reset();
            RecordingHost streamHost;
            StreamRun run = RunStream(streamHost, request, sourceBytes, false, threads, size % 3 ? 4096 : 1 << 20);
            ASSERT_EQ(run.outcome, TransferOutcome::Successful);
            ASSERT_TRUE(run.bytes == stepBytes)
                << "stream " << run.bytes.size() << " step " << stepBytes.size() << " first difference at "
                << std::mismatch(run.bytes.begin(), run.bytes.end(), stepBytes.begin(), stepBytes.end()).first -
                       run.bytes.begin();
            EXPECT_EQ(RandomSeed, stepSeed);
            EXPECT_TRUE(streamHost.CallsStartingWith("Report").empty());
            EXPECT_TRUE(streamHost.CallsStartingWith("MessageBox").empty());
            EXPECT_EQ(streamHost.openProgress, 0);
            // Keeps the last run's bytes; each run has been found equal to the steps' by then.
            streamBytes = run.bytes;
        }

        // The steps' file through the stream, the stream's file through the steps.
        TransferRequest back;
        // Only the passphrase is given. That the file is encrypted, compressed or uuencoded has to
        // be found from the file itself.
        back.passphrase = passphrase;
        for (unsigned threads : {1u, 3u}) {
            RecordingHost streamHost;
            StreamRun decoded = RunStream(streamHost, back, stepBytes, true, threads, 65536);
            ASSERT_EQ(decoded.outcome, TransferOutcome::Successful);
            EXPECT_EQ(decoded.kind.header.ScramblingMethod, Encrypted);
            EXPECT_EQ(decoded.kind.uuencoded, c.uuencode);
            EXPECT_TRUE(decoded.bytes == data);
        }
        // A separate name, so the steps decode the stream's file and not their own.
        const std::string streamed = dir.Write("streamed.zrn", streamBytes);
        ASSERT_EQ(DecodeAsDialog(streamed, passphrase), "Operation successful.");
        EXPECT_TRUE(ReadBytes(dir.Path("back")) == data);
    }
}

INSTANTIATE_TEST_SUITE_P(Options, EncryptedStreamIdentity, ::testing::ValuesIn(EncryptCombos()),
                         [](const auto& info) {
                             const EncryptCombo& c = info.param;
                             // The five combinations differ in these three options, so the names
                             // are unique: the last one is "CompressUuFromUu".
                             return std::string(c.compress ? "Compress" : "Plain") + (c.uuencode ? "Uu" : "") +
                                    (c.uuencodedSource ? "FromUu" : "");
                         });

} // namespace
} // namespace zarn::test
