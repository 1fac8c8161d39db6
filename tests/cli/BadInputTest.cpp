// Damaged and foreign inputs decoded by the dialog's steps and by zarn-cli's
// stream: both give the same message, and neither leaves a file behind.
#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

#include "CliRun.h"
#include "app/PipelineFixture.h"
#include "support/CheapKdf.h"
#include "transfer/IdentityFile.h"
#include "transfer/Reports.h"

namespace zarn::test {
namespace {

using Args = std::vector<std::string>;

struct Said {
    bool done = false;
    std::string message;  // the one box or report, "" when none
    std::string result;   // the destination's bytes after a success
};

struct BadInput {
    std::string what;
    std::string bytes;
    std::string passphrase;  // "": none given
};

// Each helper works on files in the test's own directory: Encoded makes a whole input, the tests
// damage it, and Dialog and Cli decode the same source and reduce the outcome to a Said. The two
// results can be compared field by field because both helpers bring their messages into one form.
class BadInputs : public PipelineTest {
protected:
    CheapKdf cheapKdf;

    // Encodes `data` as the dialog does, with `encrypt` choosing method 3.
    std::string Encoded(const std::string& data, bool compress, bool uuencode, const std::string& passphrase,
                        bool encrypt = false, const std::vector<PublicKey>& recipients = {})
    {
        PipelineHost encoder;
        encoder.ChosenRecipients = recipients;
        encoder.texts[item::SourceName] = dir.Write("plain.bin", data);
        encoder.texts[item::DestinationName] = dir.Path("encoded");
        encoder.texts[item::Passphrase] = passphrase;
        encoder.texts[item::Message] = "No Message.";
        encoder.checks[item::Compress] = compress ? 1 : 0;
        encoder.checks[item::Uuencode] = uuencode ? 1 : 0;
        encoder.checks[item::Encrypt] = encrypt ? 1 : 0;
        // Several tests call this more than once, and each call writes the same "encoded" path, so
        // the later calls need consent to replace the earlier output. The bytes are returned as a
        // string, so a later call doesn't disturb them.
        encoder.OverwriteConsent = true;
        encoder.EncodeSource();
        EXPECT_EQ(encoder.texts[item::Outcome], "Operation successful.");
        return ReadBytes(dir.Path("encoded"));
    }

    // Chooses `source` in the dialog and presses the perform button.
    Said Dialog(const std::string& source, const std::string& passphrase)
    {
        PipelineHost d;
        // The probe has to come first, because the choice between decoding and encoding below
        // reads Source.hasHeader. The fields are filled after it, so these values are in place
        // when the action runs.
        d.ProbeSource(source);
        d.texts[item::SourceName] = source;
        d.texts[item::DestinationName] = dir.Path("dialog.out");
        d.texts[item::Passphrase] = passphrase;
        d.texts[item::Message] = "No Message.";
        // A source in which the probe found no header is encoded, not decoded. A damage that hides
        // the header would therefore show up as a success here and differ from zarn-cli, which is
        // told to decode.
        if (d.Source.hasHeader)
            d.DecodeSource();
        else
            d.EncodeSource();
        Said said;
        said.done = d.texts[item::Outcome] == "Operation successful.";
        std::vector<std::string> shown;
        // The fixture logs its calls as text, so boxes and reports are picked out by the start of
        // the entry. More than one for a single run counts as a failure.
        for (const std::string& call : d.calls)
            if (call.rfind("MessageBox", 0) == 0 || call.rfind("Report", 0) == 0)
                shown.push_back(call);
        EXPECT_LE(shown.size(), 1u) << ::testing::PrintToString(shown);
        if (!shown.empty()) {
            const std::string& call = shown[0];
            if (call.rfind("ReportReadError", 0) == 0) {
                said.message = "read error";
            } else {
                // "MessageBox 0x10 caption|text": as zarn-cli prints it, after the file's name.
                std::string box = call.substr(call.find(' ', 11) + 1);
                // The search for the space starts at 11, just past "MessageBox ", so it finds the
                // one after the flags. "MessageBox 0x10 Title|Text" has that space at 15, which
                // leaves "Title|Text" to be split at the bar.
                std::string caption = box.substr(0, box.find('|'));
                std::string text = box.substr(box.find('|') + 1);
                // A caption that is a sentence is followed by a space, any other by a colon:
                // "Failed." and "Text" give "Failed. Text", while "Title" and "Text" give "Title:
                // Text". The caption must not be empty, since back() reads its last character.
                said.message = caption + (caption.back() == '.' ? " " : ": ") + text;
            }
        }
        said.result = ReadBytes(dir.Path("dialog.out"));
        // The output is removed once it is read, so the next input can't pick up the bytes of this
        // one or meet an existing destination.
        std::remove(dir.Path("dialog.out").c_str());
        return said;
    }

    Said Cli(const std::string& source, const std::string& passphrase, const Args& more = {})
    {
        Args args = {"decode"};
        args.insert(args.end(), more.begin(), more.end());
        // An empty passphrase leaves the option out altogether, so the run has none, which is not
        // the same as being given an empty one.
        if (!passphrase.empty())
            args.insert(args.end(), {"--passphrase-file", WritePrivate(dir, "pass", passphrase)});
        args.insert(args.end(), {"-o", dir.Path("cli.out"), source});
        CliResult r = RunCli(args);
        Said said;
        said.done = r.status == 0;
        // One line of error output at most matches the dialog's limit of one box or report.
        EXPECT_LE(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // The read error's text has a "%s" to be filled in, so only the fixed part before it can
        // be searched for. Both helpers then record the same short "read error", whatever was
        // filled in.
        const std::string readError = StringText(ReadErrorText).substr(0, StringText(ReadErrorText).find("%s"));
        const std::string prefix = "zarn-cli: " + source + ": ";
        // The file's name in front and the line feed at the end are cut off: "zarn-cli: bad.in:
        // Failed. Text\n" becomes "Failed. Text", the form Dialog builds. Output of another shape
        // is kept whole, so that it shows up in a failed comparison.
        if (r.err.find(readError) != std::string::npos)
            said.message = "read error";
        else if (r.err.rfind(prefix, 0) == 0)
            said.message = r.err.substr(prefix.size(), r.err.size() - prefix.size() - 1);
        else
            said.message = r.err;
        said.result = ReadBytes(dir.Path("cli.out"));
        std::remove(dir.Path("cli.out").c_str());
        return said;
    }

    // Demands agreement, not failure: an input may decode, as an undamaged one does, provided both
    // runners succeed with the same bytes. It doesn't check which message is given, so a test that
    // needs a certain one must compare it itself.
    void Walk(const std::vector<BadInput>& inputs)
    {
        for (const BadInput& input : inputs) {
            SCOPED_TRACE(input.what);
            const std::string source = dir.Write("bad.in", input.bytes);
            const Said dialog = Dialog(source, input.passphrase);
            const Said cli = Cli(source, input.passphrase);
            EXPECT_EQ(cli.message, dialog.message);
            // A disagreement about success ends the walk, and the remaining inputs are not tried.
            // The other checks let it go on.
            ASSERT_EQ(cli.done, dialog.done);
            EXPECT_EQ(cli.result, dialog.result);
            // Together with the comparison of the results above, an empty dialog result means that
            // zarn-cli left no partial output either.
            if (!dialog.done) {
                EXPECT_NE(dialog.message, "");
                EXPECT_EQ(dialog.result, "");
            }
            EXPECT_EQ(ReadBytes(source), input.bytes);
            EXPECT_TRUE(TempFilesLeft().empty());
        }
    }

    // The text cut at and around every line end, with the right and a wrong passphrase.
    std::vector<BadInput> CutsAtLineEnds(const std::string& what, const std::string& text,
                                         const std::string& passphrase)
    {
        // With a line feed at 24, the cuts keep 23, 24, 25, 26 and 27 bytes: without the line's
        // last two characters, without the line feed, the whole line, and one or two characters of
        // the next. Each cut is tried with both passphrases, so a line end gives up to ten inputs.
        // The uncut text is left out. The first line must not be empty, or end - 1 would wrap
        // round.
        std::vector<BadInput> inputs;
        for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', end + 1))
            for (std::size_t cut = end - 1; cut <= end + 3 && cut < text.size(); ++cut)
                for (const std::string& given : {passphrase, passphrase + "x"})
                    inputs.push_back({what + " cut at " + std::to_string(cut) + " with " + given,
                                      text.substr(0, cut), given});
        return inputs;
    }
};

TEST_F(BadInputs, ScrambledTextCutInTheCheckBytesLineIsADamagedText)
{
    const std::string text = Encoded(RandomBytes(4000), false, true, "pw");
    // The expected message is written out here, because a walk would also pass if both runners
    // agreed on a different one.
    const std::string source = dir.Write("cut.uue", text.substr(0, 212));
    const std::string damaged = StringText(4008) + " " + StringText(4007);
    EXPECT_EQ(Dialog(source, "pw").message, damaged);
    EXPECT_EQ(Cli(source, "pw").message, damaged);
}

// The cut texts in three parts, which ctest runs side by side.
TEST_F(BadInputs, CutUuencodedScrambledTextsGiveOneMessage)
{
    ::alarm(120);
    // Every line end of the text yields up to ten inputs, each decoded twice, so the size of the
    // data sets the running time. The alarm ends the process if a decoder hangs on a cut text.
    Walk(CutsAtLineEnds("scrambled", Encoded(RandomBytes(4000), false, true, "pw"), "pw"));
    ::alarm(0);
}

TEST_F(BadInputs, CutUuencodedCompressedTextsGiveOneMessage)
{
    ::alarm(120);
    // Text followed by random bytes gives the compressor a part that shrinks and a part that
    // hardly can, so the cuts fall in both kinds of data.
    Walk(CutsAtLineEnds("compressed, scrambled", Encoded(TextBytes(3000) + RandomBytes(1000), true, true, "pw"),
                        "pw"));
    ::alarm(0);
}

TEST_F(BadInputs, CutUuencodedEncryptedTextsGiveOneMessage)
{
    ::alarm(120);
    Walk(CutsAtLineEnds("encrypted", Encoded(RandomBytes(1500), false, true, "pw", true), "pw"));
    ::alarm(0);
}

TEST_F(BadInputs, SpoiltFilesGiveOneMessage)
{
    // These three are not uuencoded, so an offset into the string is an offset into the file, and
    // the header's bytes can be changed directly.
    const std::string scrambled = Encoded(RandomBytes(4000), false, false, "pw");
    const std::string compressed = Encoded(TextBytes(20000), true, false, "pw");
    const std::string encrypted = Encoded(RandomBytes(70000), true, false, "pw", true);
    // Both helpers take the string by value and change the copy, so the whole file can be used
    // again for the next row. An offset must lie inside the file.
    auto with = [](std::string bytes, std::size_t at, std::uint8_t value) {
        bytes[at] = static_cast<char>(value);
        return bytes;
    };
    // Inverting one bit is sure to change the byte, whereas a fixed value could happen to be the
    // one already there.
    auto flipped = [](std::string bytes, std::size_t at) {
        bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
        return bytes;
    };
    // Rows with an empty passphrase have a header that is refused for its own values, so no
    // passphrase is supplied. The overlong record sets both bytes after the four check bytes to
    // 0xFF. The row with the right passphrase is the undamaged control.
    std::vector<BadInput> inputs = {
        {"wrong passphrase", scrambled, "PW"},
        {"right passphrase", scrambled, "pw"},
        {"data cut", scrambled.substr(0, 3000), "pw"},
        {"only the header and two check bytes", scrambled.substr(0, HeaderSize + 2), "pw"},
        {"flipped data byte", flipped(scrambled, 2000), "pw"},
        {"flipped stored check", flipped(scrambled, 12), "pw"},
        {"unknown format", with(scrambled, 5, 2), ""},
        {"unknown compression, scrambled", with(scrambled, 6, 3), ""},
        {"unknown scrambling", with(scrambled, 7, 9), ""},
        {"unknown compression, encrypted", with(encrypted, 6, 0), ""},
        {"unknown format, encrypted", with(encrypted, 5, 7), ""},
        {"record longer than any written", with(with(compressed, HeaderSize + 5, 0xFF), HeaderSize + 4, 0xFF), "pw"},
        {"record cut", compressed.substr(0, compressed.size() - 3), "pw"},
        {"record spoilt", flipped(compressed, HeaderSize + 40), "pw"},
        {"encrypted, wrong passphrase", encrypted, "pW"},
        {"encrypted piece cut", encrypted.substr(0, encrypted.size() - 20), "pw"},
        {"encrypted piece spoilt", flipped(encrypted, encrypted.size() - 70), "pw"},
        {"encrypted, bytes appended", encrypted + "tail", "pw"},
        {"encrypted prefix alone", encrypted.substr(0, HeaderSize + 30), "pw"},
    };
    // Each of the four check bytes behind the header is spoilt on its own, so a comparison that
    // skipped one of them would be noticed.
    for (std::size_t at = HeaderSize; at < HeaderSize + 4; ++at)
        inputs.push_back({"flipped check byte " + std::to_string(at), flipped(scrambled, at), "pw"});
    Walk(inputs);
}

// The first line of `text` replaced by `lines`.
std::string WithBeginLines(const std::string& text, const std::string& lines)
{
    // The replacement must bring its own line ends, since the old one goes with the first line. In
    // a text without a line feed, npos + 1 wraps to 0 and the whole text is kept behind the new
    // lines.
    return lines + text.substr(text.find('\n') + 1);
}

// Line `n` (0 the begin line) of `text` changed by `change`.
template <class Change>
std::string WithLine(std::string text, std::size_t n, Change change)
{
    // After the loop `at` is the start of line `n`. The text must have that many lines: a failed
    // search makes npos + 1 zero and the count starts again from the top.
    std::size_t at = 0;
    for (std::size_t i = 0; i < n; ++i)
        at = text.find('\n', at) + 1;
    // The line feed stays in the text and is not passed to `change`, but a carriage return before
    // it is, so a change that shortens the line has to put it back.
    std::string line = text.substr(at, text.find('\n', at) - at);
    return text.replace(at, line.size(), change(line));
}

// A wrapped begin line leaves its tail as a body line: one that says no
// count, or one whose bytes would stand in front of the header. Either, like
// a line that cannot hold its count, is a damaged text to both runners: the
// same message, nothing written, and --rm keeps the source.
TEST_F(BadInputs, WrappedBeginLinesAndImpossibleLinesAreDamagedTexts)
{
    ::alarm(120);
    KeyPair key;
    ASSERT_TRUE(MakeKeyPair(key));
    std::string error;
    const std::string identity = dir.Path("identity.zrn");
    ASSERT_EQ(WriteIdentity(identity, key, "", false, error), IdentityWrite::Written) << error;
    const struct {
        std::string method;
        std::string text;
        std::string passphrase;
        Args keys;  // zarn-cli's, so that a damage deep in the text is reached
    } files[] = {
        {"method 1", Encoded(TextBytes(3000), true, true, ""), "", {}},
        {"method 2", Encoded(RandomBytes(2000), false, true, "pw"), "pw", {}},
        {"method 3", Encoded(RandomBytes(1500), true, true, "pw", true), "pw", {}},
        {"method 4", Encoded(RandomBytes(1500), false, true, "", false, {key.publicKey}), "", {"-i", identity}},
    };
    // A body line's first character less 32 is its count of bytes, 63 at most, and every three
    // bytes take four characters. "d" gives 68, which is no count. "2" gives 18, which needs 24
    // characters, and the line has them. "0" gives 16 and fits as well. "D" gives 36, which needs
    // 48, but only 35 follow.
    const std::pair<std::string, std::string> wraps[] = {
        {"no count", "begin 644 quarterly report for the board of\r\ndirectors final version 2026.txt.zrn\r\n"},
        {"no count, line feeds", "begin 644 quarterly report for the board of\ndirectors final version 2026.txt.zrn\n"},
        {"a count it holds",
         "begin 644 quarterly report for the board\r\n2026 final version of the quarterly report.txt.zrn\r\n"},
        {"twice", "begin 644 the quarterly\r\n0 report for the board of directors\r\n0 final version 2026.txt.zrn\r\n"},
        {"a count short of its line", "begin 644 quarterly report\r\nDirectors final version 2026.txt.zrn\r\n"},
    };
    // A full line holds 45 bytes in 60 characters. "N" claims 46 and "_" claims 63, for which the
    // 24 added characters make up the 84 needed. The short line loses one character before its
    // carriage return, and "m" would be 77, beyond what a count can be.
    const struct {
        std::string what;
        std::size_t line;  // 0 is the begin line
        std::function<std::string(const std::string&)> change;
    } lines[] = {
        {"count 46", 1, [](const std::string& l) { return "N" + l.substr(1) + "!!!!"; }},
        {"count 63", 3, [](const std::string& l) { return "_" + l.substr(1) + std::string(24, '!'); }},
        {"a line short of its count", 5, [](const std::string& l) { return l.substr(0, l.size() - 2) + "\r"; }},
        {"a count no encoder writes", 7, [](const std::string& l) { return "m" + l.substr(1); }},
    };
    const std::string damaged = StringText(4008) + " " + StringText(4007);
    for (const auto& file : files) {
        std::vector<BadInput> inputs;
        for (const auto& [wrap, begin] : wraps)
            inputs.push_back({file.method + ", begin line wrapped, " + wrap, WithBeginLines(file.text, begin), ""});
        for (const auto& change : lines)
            inputs.push_back({file.method + ", " + change.what + " on line " + std::to_string(change.line),
                              WithLine(file.text, change.line, change.change), ""});
        // Walk is not used here because it can't pass zarn-cli the identity or --rm, and because
        // these inputs must all give one particular message.
        for (const BadInput& input : inputs) {
            SCOPED_TRACE(input.what);
            const std::string source = dir.Write("bad.in", input.bytes);
            const Said dialog = Dialog(source, file.passphrase);
            EXPECT_EQ(dialog.message, damaged);
            EXPECT_FALSE(dialog.done);
            EXPECT_EQ(dialog.result, "");
            // The arguments are copied for each round because the file's keys are appended to
            // them. The second round shows that --rm doesn't erase a source whose decoding failed.
            for (Args more : {Args {}, Args {"--rm"}}) {
                more.insert(more.end(), file.keys.begin(), file.keys.end());
                const Said cli = Cli(source, file.passphrase, more);
                EXPECT_EQ(cli.message, damaged);
                EXPECT_FALSE(cli.done);
                EXPECT_EQ(cli.result, "");
                EXPECT_EQ(ReadBytes(source), input.bytes);
            }
            EXPECT_TRUE(TempFilesLeft().empty());
        }
    }
    ::alarm(0);
}

} // namespace
} // namespace zarn::test

namespace zarn::test {
namespace {

// A file that cannot be decoded anyway is refused before its passphrase is asked for.
TEST_F(BadInputs, UndecodableFilesAreRefusedBeforeThePassphrasePrompt)
{
    std::string encrypted = Encoded(RandomBytes(2000), false, false, "pw", true);
    std::string scrambled = Encoded(RandomBytes(2000), true, false, "pw");
    // Byte 6 is the compression and byte 5 the format, as in the spoilt files above. Both files do
    // need a passphrase, so a prompt would be due if their headers were not refused first.
    encrypted[6] = 7;
    scrambled[5] = 9;
    const std::pair<std::string, std::string> cases[] = {
        {encrypted, StringText(4004) + " " + StringText(4003)},
        {scrambled, StringText(4002) + " "},
    };
    for (const auto& [bytes, message] : cases) {
        SCOPED_TRACE(message);
        const std::string source = dir.Write("odd.zrn", bytes);
        // A new console for each case starts with no recorded prompts and empty streams. It has a
        // secret ready, so a prompt that came too early would be answered and recorded instead of
        // failing for want of input.
        ScriptedConsole terminal;
        terminal.secrets = {"pw"};
        CliResult r = terminal.Run({"decode", "-p", "-o", dir.Path("out"), source});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(terminal.prompts, std::vector<std::string> {});
        // Searching backwards from position 0 tests only how the output starts, so text after the
        // expected message doesn't matter.
        EXPECT_EQ(r.err.rfind("zarn-cli: " + source + ": " + message, 0), 0u) << r.err;
        EXPECT_FALSE(Exists(dir.Path("out")));
    }
}

} // namespace
} // namespace zarn::test
