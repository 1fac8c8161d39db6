/*
 * Runs whole encode and decode passes through a host that holds the dialog's texts, checks and
 * answers and records the calls made on it. A test writes a source into the fixture's directory,
 * fills the dialog and encodes; the result is then read from disk or handed to a decoding host.
 * Decoding acts on the host's Source, so Choose has to inspect the file first, unless a test fills
 * Source by hand. Results are judged by the files left behind, the recorded calls and the outcome.
 * Failure tests also look for a missing or unchanged destination.
 */
#include <gtest/gtest.h>

#include "transfer/Uuencode.h"
#include "transfer/Names.h"
#include "app/PipelineFixture.h"
#include "platform/Interrupt.h"
#include "support/FaultyFiles.h"

namespace zarn::test {
namespace {

using Calls = std::vector<std::string>;

// One set of dialog options for EncodeRoundTrip. The answer matters only when the header question
// is asked, which takes neither compression nor a passphrase; in the other combinations it must
// have no effect.
struct Combo {
    bool compress;
    std::string passphrase;
    bool uuencode;
    bool answerYes;
    bool uuencodedSource;
};

// GoogleTest finds this by argument-dependent lookup when it prints a failing parameter, so it has
// to stay in the namespace of Combo.
void PrintTo(const Combo& c, std::ostream* os);

// Builds the test's name suffix, so {true, "secret", true, false, true} gives
// "CompressPassUuNoFromUu". GoogleTest accepts only letters, digits and underscores here, which is
// why the passphrase of three spaces is spelled out as a word. A new field in Combo must show up
// here too, or two combinations would share a name.
std::string Name(const Combo& c)
{
    std::string pass = c.passphrase.empty() ? "NoPass" : c.passphrase == "   " ? "Spaces" : "Pass";
    return std::string(c.compress ? "Compress" : "Plain") + pass + (c.uuencode ? "Uu" : "") +
           (c.answerYes ? "Yes" : "No") + (c.uuencodedSource ? "FromUu" : "");
}

void PrintTo(const Combo& c, std::ostream* os) { *os << Name(c); }

// The full product of the options: 2 * 3 * 2 * 2 * 2 = 48 combinations.
std::vector<Combo> AllCombos()
{
    std::vector<Combo> combos;
    for (bool compress : {false, true})
        for (const char* pass : {"", "secret", "   "})
            for (bool uu : {false, true})
                for (bool yes : {false, true})
                    for (bool uuSource : {false, true})
                        combos.push_back({compress, pass, uu, yes, uuSource});
    return combos;
}

class EncodeRoundTrip : public PipelineTest, public ::testing::WithParamInterface<Combo> {};

TEST_P(EncodeRoundTrip, DecodesBackToTheOriginalBytes)
{
    const Combo& c = GetParam();
    // 71,000 bytes in two parts of different character, text first and random bytes after it.
    const std::string data = TextBytes(70000) + RandomBytes(1000);
    std::string source = dir.Write("report.txt", data);
    // The source becomes a uuencoded wrapping of the same data. The checks at the end still
    // compare with the unwrapped bytes, so encoding has to undo this layer first.
    if (c.uuencodedSource) {
        RecordingHost encoder;
        ASSERT_TRUE(UuEncodeFile(encoder, source, dir.Path("mail.uue"), "report.txt"));
        source = dir.Path("mail.uue");
    }
    // Taken after the optional wrapping, so it is the file the pipeline really reads; encoding
    // must leave that file as it was.
    const std::string sourceBytes = ReadBytes(source);
    const std::string encoded = dir.Path("out.zrn");
    Dialog(source, encoded, c.compress, c.uuencode, c.passphrase, "a message");
    host.answers = {c.answerYes ? IDYES : IDNO};
    host.EncodeSource();

    ASSERT_EQ(Outcome(), "Operation successful.");
    EXPECT_EQ(ReadBytes(source), sourceBytes);
    EXPECT_TRUE(TempFilesLeft().empty());
    EXPECT_EQ(host.openProgress, 0);
    // Three spaces count as a passphrase: that combination is scrambled and gets no question.
    const bool asked = !c.compress && c.passphrase.empty();
    EXPECT_EQ(host.CallsStartingWith("MessageBox").size(), asked ? 1u : 0u);
    // A header is left out only when the question was asked and answered with no. Compression with
    // a "no" waiting in the answers still yields a header, because nobody asks.
    const bool headed = !asked || c.answerYes;

    // A second host, so decoding knows only what Choose reads from the file and nothing left over
    // from encoding.
    PipelineHost decoder;
    Choose(decoder, encoded);
    // Asserted rather than expected, because the rest of the test branches on this value.
    ASSERT_EQ(decoder.Source.hasHeader, headed);
    EXPECT_EQ(decoder.Source.uuencoded, c.uuencode);
    if (!headed) {
        // Without a header the destination is the data itself, uuencoded when asked.
        std::string plain = encoded;
        if (c.uuencode) {
            std::string name;
            RecordingHost uu;
            ASSERT_EQ(UuDecodeFile(uu, encoded, dir.Path("plain"), name, true), 0);
            // The begin line names the file that was chosen. For a wrapped source that is
            // "mail.uue", not the "report.txt" written inside it.
            EXPECT_EQ(name, BaseName(source, NameCut::FirstBytes));
            plain = dir.Path("plain");
        }
        EXPECT_EQ(ReadBytes(plain), data);
        return;
    }
    // The header follows the same rule as the begin line above: it stores the name of the chosen
    // file, not the one inside a uuencoded source.
    EXPECT_EQ(decoder.Source.header.SourceFileNameText(), BaseName(source, NameCut::FirstBytes));
    decoder.texts[item::SourceName] = encoded;
    decoder.texts[item::DestinationName] = dir.Path("back");
    decoder.texts[item::Passphrase] = c.passphrase;
    decoder.DecodeSource();
    EXPECT_EQ(decoder.texts[item::Outcome], "Operation successful.");
    EXPECT_EQ(ReadBytes(dir.Path("back")), data);
    EXPECT_TRUE(TempFilesLeft().empty());
    EXPECT_TRUE(decoder.CallsStartingWith("Report").empty());
}

INSTANTIATE_TEST_SUITE_P(Options, EncodeRoundTrip, ::testing::ValuesIn(AllCombos()),
                         [](const auto& info) { return Name(info.param); });

TEST_F(PipelineTest, HeaderCarriesMethodsNameSaltDateAndMessage)
{
    // Ten characters more than the header keeps; the check below expects the first 40 and no
    // error.
    std::string longName(50, 'n');
    std::string source = dir.Write(longName, "some data");
    Dialog(source, dir.Path("out.zrn"), true, false, "pw", "hello there");
    host.EncodeSource();
    ASSERT_EQ(Outcome(), "Operation successful.");
    PipelineHost decoder;
    Choose(decoder, dir.Path("out.zrn"));
    const ZarnHeader& h = decoder.Source.header;
    // Compression gives method 1, and a passphrase without the encryption box gives scrambling
    // method 2.
    EXPECT_EQ(h.FormatId, 1);
    EXPECT_EQ(h.CompressionMethod, 1);
    EXPECT_EQ(h.ScramblingMethod, 2);
    EXPECT_EQ(h.SourceFileNameText(), std::string(40, 'n'));
    EXPECT_EQ(h.MessageText(), "hello there");
    // Checked against its bounds, not one value. Files of method 3 store 0 here, which lies
    // outside this range.
    EXPECT_GE(h.GetSalt(), 1);
    EXPECT_LE(h.GetSalt(), 65530);
    // The expected date is a constant, so this relies on the fixture's host reporting a fixed
    // time.
    EXPECT_EQ(h.GetEncodedAt(), PackEncodedAt({2026, 12, 22, 10, 30, 44, 0}));
}

// There is no passphrase here, yet ENC is expected among the erased files: cleanup runs through
// the whole list whichever steps took part.
TEST_F(PipelineTest, ErasesEveryTemporaryInOrderAndShowsTheOutcome)
{
    std::string source = dir.Write("a.txt", "abc");
    Dialog(source, dir.Path("a.zrn"), true, true);
    host.EncodeSource();
    EXPECT_EQ(host.CallsStartingWith("EraseFile"),
              (Calls {"EraseFile CMP", "EraseFile ENC", "EraseFile HEA", "EraseFile UUE", "EraseFile UUF"}));
    // Kept in a named variable so that both iterators below come from the same vector.
    const Calls events = host.Events();
    // The last eight events are the chosen destination, five erasures, the outcome text and the
    // button update. The outcome must come after the cleanup.
    const Calls tail(events.end() - 8, events.end());
    EXPECT_EQ(tail, (Calls {"DestinationChosen " + dir.Path("a.zrn"), "EraseFile CMP", "EraseFile ENC",
                            "EraseFile HEA", "EraseFile UUE", "EraseFile UUF", "SetItemTextFromResource 115 2010",
                            "UpdateButtons"}));
}

// With a header the uuencoded content is a ZARN file, so the begin line carries the destination's
// name. Without one the content is the source itself and keeps the source's name.
TEST_F(PipelineTest, BeginLineNamesDestinationWithHeaderAndSourceWithout)
{
    std::string source = dir.Write("data.bin", "xyz");
    for (bool yes : {true, false}) {
        SCOPED_TRACE(yes);
        Dialog(source, dir.Path("sent.uue"), false, true);
        // The second pass writes over the "sent.uue" of the first and needs consent for it.
        host.OverwriteConsent = true;
        host.answers = {yes ? IDYES : IDNO};
        host.EncodeSource();
        std::string text = ReadBytes(dir.Path("sent.uue"));
        // Lines end in CR LF, so the first line is what stands before the first CR.
        EXPECT_EQ(text.substr(0, text.find('\r')), yes ? "begin 644 sent.uue" : "begin 644 data.bin");
    }
}

TEST_F(PipelineTest, HeaderQuestionNoCopiesTheSourceUnchanged)
{
    std::string source = dir.Write("a.txt", RandomBytes(40000));
    Dialog(source, dir.Path("copy"), false, false);
    host.answers = {IDNO};
    host.EncodeSource();
    EXPECT_EQ(host.CallsStartingWith("MessageBox"),
              (Calls {"MessageBox 0x24 Prepend Header to file?|Destination file will be plain text. Prepend ZARN "
                      "header information anyway? If the file should be readable by other applications, choose "
                      "NO."}));
    EXPECT_EQ(ReadBytes(dir.Path("copy")), ReadBytes(source));
}

TEST_F(PipelineTest, DamagedUuencodedSourceFailsWithoutDestination)
{
    // The data line is sound: '#' announces 3 bytes and "86)C" decodes to "abc". The line of
    // length zero follows as it should; only the closing "end" line is wrong, and that alone must
    // count as damage.
    std::string source = dir.Write("bad.uue", "begin 644 x\r\n#86)C\r\n`\r\nnot the end\r\n");
    Dialog(source, dir.Path("out"), true, false);
    host.EncodeSource();
    EXPECT_EQ(host.CallsStartingWith("MessageBox"),
              (Calls {"MessageBox 0x10 Cannot uudecode.|This uuencoded file is damaged and can not be decoded."}));
    EXPECT_EQ(Outcome(), "Operation failed.");
    EXPECT_FALSE(Exists(dir.Path("out")));
    EXPECT_TRUE(TempFilesLeft().empty());
}

TEST_F(PipelineTest, FailingMiddleStepWritesNoDestination)
{
    std::string source = dir.Write("a.txt", TextBytes(50000));
    const std::string before = ReadBytes(source);
    // Compression, passphrase and uuencoding are all on, so further steps would follow the one
    // that fails.
    Dialog(source, dir.Path("out"), true, true, "pw");
    FaultyFiles files;
    files.Fail(FileOp::Write, 1, ".TMP");  // the first write into a temporary
    host.EncodeSource();
    EXPECT_EQ(Outcome(), "Operation failed.");
    EXPECT_EQ(host.CallsStartingWith("Report").size(), 1u);
    EXPECT_FALSE(Exists(dir.Path("out")));
    EXPECT_EQ(ReadBytes(source), before);
    EXPECT_TRUE(TempFilesLeft().empty());
}

// The device delivers bytes without end and has no size, so the pipeline must give up instead of
// reading until the data stops.
TEST_F(PipelineTest, SourceWithoutALengthIsAReadError)
{
    for (bool compress : {true, false}) {
        SCOPED_TRACE(compress);
        // The host serves both passes; without this the second would find the first one's report
        // as well.
        host.calls.clear();
        Choose(host, "/dev/urandom");
        // The passphrase keeps the header question away in the uncompressed pass, so no box at all
        // may appear.
        Dialog("/dev/urandom", dir.Path("out"), compress, false, "pw");
        host.EncodeSource();
        EXPECT_EQ(host.CallsStartingWith("Report"), (Calls {"ReportReadError /dev/urandom"}));
        EXPECT_EQ(host.CallsStartingWith("MessageBox"), Calls {});
        EXPECT_EQ(Outcome(), "Operation failed.");
        EXPECT_FALSE(Exists(dir.Path("out")));
        EXPECT_TRUE(TempFilesLeft().empty());
    }
}

// A uudecode stopped by a failure it reported shows no damaged-text box after it.
TEST_F(PipelineTest, FailedUudecodeShowsOneMessage)
{
    // Large enough that the uudecode step makes a second read and a second write, which is where
    // the faults below strike.
    const std::string data = RandomBytes(100000);
    // Two uuencoded inputs are prepared: "plain.uue" without a header, to be encoded again, and
    // "sent.uue" with one, to be decoded. Both directions start by uudecoding their source.
    Dialog(dir.Write("data.bin", data), dir.Path("plain.uue"), false, true);
    host.answers = {IDNO};
    host.EncodeSource();
    Dialog(dir.Path("data.bin"), dir.Path("sent.uue"), true, true);
    host.EncodeSource();
    struct Case {
        const char* what;
        bool decode;
        FileOp op;
        const char* file;
        const char* report;
    };
    const Case cases[] = {
        {"encode, read", false, FileOp::Read, "plain.uue", "ReportReadError"},
        {"encode, write", false, FileOp::Write, ".TMP", "ReportWriteError"},
        {"decode, read", true, FileOp::Read, "sent.uue", "ReportReadError"},
        {"decode, write", true, FileOp::Write, ".TMP", "ReportWriteError"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PipelineHost h;
        const std::string source = dir.Path(c.decode ? "sent.uue" : "plain.uue");
        Choose(h, source);
        ASSERT_TRUE(h.Source.uuencoded);
        h.texts[item::SourceName] = source;
        h.texts[item::DestinationName] = dir.Path("out");
        h.texts[item::Message] = "No Message.";
        // Compression rules out the header question, so an encode case has no legitimate reason to
        // show a box.
        h.checks[item::Compress] = 1;
        // Set up after Choose, which has to read the source undisturbed for the assertion above to
        // hold, and gone at the end of each round.
        FaultyFiles files;
        files.Fail(c.op, 2, c.file);
        if (c.decode)
            h.DecodeSource();
        else
            h.EncodeSource();
        const Calls reports = h.CallsStartingWith("Report");
        ASSERT_EQ(reports.size(), 1u);
        // Compares only the start, since a report goes on with the file's name, as in
        // "ReportReadError /dev/urandom".
        EXPECT_EQ(reports[0].rfind(c.report, 0), 0u) << reports[0];
        EXPECT_EQ(h.CallsStartingWith("MessageBox"), Calls {});
        EXPECT_EQ(h.texts[item::Outcome], "Operation failed.");
        EXPECT_FALSE(Exists(dir.Path("out")));
        EXPECT_TRUE(TempFilesLeft().empty());
    }
}

TEST_F(PipelineTest, WrongPassphraseEndsInOneBoxAndNoDestination)
{
    std::string source = dir.Write("a.txt", "secret data");
    Dialog(source, dir.Path("a.zrn"), true, false, "right");
    host.EncodeSource();
    PipelineHost decoder;
    Choose(decoder, dir.Path("a.zrn"));
    decoder.texts[item::SourceName] = dir.Path("a.zrn");
    decoder.texts[item::DestinationName] = dir.Path("back");
    // Differs from the real passphrase only in the case of its first letter.
    decoder.texts[item::Passphrase] = "Right";
    decoder.DecodeSource();
    EXPECT_EQ(decoder.CallsStartingWith("MessageBox").size(), 1u);
    EXPECT_NE(decoder.CallsStartingWith("MessageBox")[0].find("Passphrase seems to be wrong"), std::string::npos);
    EXPECT_EQ(decoder.texts[item::Outcome], "Operation failed.");
    EXPECT_FALSE(Exists(dir.Path("back")));
    EXPECT_TRUE(TempFilesLeft().empty());
}

TEST_F(PipelineTest, UnknownHeadersAreRefusedInOrderWithoutTemporaries)
{
    // The rows show the order of the checks. {2, 3, 3} has a bad format and a bad compression
    // method, and the format's box wins; {1, 3, 0} fails on compression and scrambling, and
    // compression wins. Compression 1 and 2 pass, so the last three rows reach the scrambling
    // check.
    struct Case {
        std::uint8_t format, compression, scrambling;
        const char* caption;
    } cases[] = {
        {2, 3, 3, "Cannot handle this file."},
        {1, 3, 0, "Cannot uncompress."},
        {1, 0, 1, "Cannot uncompress."},
        {1, 1, 0, "Cannot descramble."},
        {1, 2, 5, "Cannot descramble."},
        {1, 1, 255, "Cannot descramble."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        PipelineHost decoder;
        // The header is filled in by hand and no source file exists, so the refusal has to come
        // before the source is opened.
        decoder.Source.hasHeader = true;
        decoder.Source.header.FormatId = c.format;
        decoder.Source.header.CompressionMethod = c.compression;
        decoder.Source.header.ScramblingMethod = c.scrambling;
        // A refused file is not a failed run: the earlier outcome text must survive.
        decoder.texts[item::Outcome] = "keep";
        std::uint32_t seed = RandomSeed;
        decoder.DecodeSource();
        auto boxes = decoder.CallsStartingWith("MessageBox");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].substr(0, boxes[0].find('|')), std::string("MessageBox 0x30 ") + c.caption);
        // The box is the only call recorded, so not even the cleanup of temporaries has started.
        EXPECT_EQ(decoder.calls.size(), 1u);
        EXPECT_EQ(decoder.texts[item::Outcome], "keep");
        EXPECT_EQ(RandomSeed, seed);  // no temporary name was drawn
    }
}

} // namespace
} // namespace zarn::test

namespace zarn::test {
namespace {

TEST_F(PipelineTest, RequestsRunWithoutDialogItemsAndReturnTheirOutcome)
{
    const std::string data = TextBytes(40000);
    TransferRequest request;
    request.source = dir.Write("in.txt", data);
    request.destination = dir.Path("in.zrn");
    request.compress = false;
    request.headerAnswer = true;  // answered in the request: no question is asked
    request.storesNoName = true;
    EXPECT_EQ(host.Encode(request, {}), TransferOutcome::Successful);
    EXPECT_TRUE(host.CallsStartingWith("MessageBox").empty());
    const std::string encoded = ReadBytes(request.destination);
    // Asserted first, because the next check reads into the header. The name begins at offset 16,
    // behind the eight check bytes at 8 to 15.
    ASSERT_GT(encoded.size(), HeaderSize);
    EXPECT_EQ(encoded[16], '\0');  // no stored name

    TransferRequest back;
    back.source = request.destination;
    back.destination = dir.Path("out.txt");
    // Fills host.Source, which is passed to the three Decode calls below.
    Choose(host, back.source);
    EXPECT_EQ(host.Decode(back, host.Source), TransferOutcome::Successful);
    EXPECT_EQ(ReadBytes(back.destination), data);
    // The destination is there now: without consent it stays as it is.
    WriteBytes(back.destination, "kept");
    EXPECT_EQ(host.Decode(back, host.Source), TransferOutcome::Failed);
    EXPECT_EQ(ReadBytes(back.destination), "kept");
    // From here on overwriting is allowed, so only the pending stop keeps the destination as it
    // is.
    platform::RequestStop(15);
    back.overwrite = true;
    EXPECT_EQ(host.Decode(back, host.Source), TransferOutcome::Interrupted);
    // The stop does not belong to this host; left pending, it could interrupt a later test in the
    // same process.
    platform::ClearStop();
    EXPECT_EQ(ReadBytes(back.destination), "kept");
    EXPECT_TRUE(TempFilesLeft().empty());
}

} // namespace
} // namespace zarn::test
