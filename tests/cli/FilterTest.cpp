/*
 * Runs zarn-cli as a separate process joined to a pipe or a terminal and checks how it ends, what
 * it prints and whether temporary files stay behind. A separate process is needed because SIGPIPE
 * ends the one that receives it, and because the program treats a terminal differently from a
 * pipe. The fixture skips its tests when the program is not built and otherwise supplies the
 * process runner, whose folder holds the input files. Encoded inputs are mostly prepared by RunCli
 * beforehand; tables of command lines then go through the runner one by one.
 */
#include <gtest/gtest.h>

#include <csignal>

#include "CliRun.h"
#include "ProcessRun.h"
#include "codec/Constants.h"
#include "support/TestFiles.h"

namespace zarn::test {
namespace {

class CliFilter : public ::testing::Test {
protected:
    // GTEST_SKIP in SetUp keeps the test body from running, so the tests need no check of their
    // own for the program.
    void SetUp() override
    {
        if (!Exists(CliPath()))
            GTEST_SKIP() << "zarn-cli is not built";
    }
    CliProcess process;
};

struct PipeCase {
    const char* name;
    std::vector<std::string> args;  // "@" stands for the big file
    bool fromStandardInput;
    // How many bytes the reader takes before it closes its end; 0 closes it without reading.
    std::size_t readLimit;
};

// `zarn-cli ... | head`: the reader goes early; zarn-cli ends by SIGPIPE,
// says nothing and leaves nothing.
TEST_F(CliFilter, ABrokenPipeEndsQuietlyBySigpipe)
{
    // 1 MiB is far more than a pipe buffers (64 KiB by default on Linux), so the program still has
    // output to write when the reader goes. With a small input it could finish first and exit
    // normally.
    const std::string data = RandomBytes(1 << 20);
    const std::string big = process.Dir().Write("big.bin", data);
    const std::string encoded = process.Dir().Path("big.zrn");
    ASSERT_EQ(RunCli({"encode", "-o", encoded, big}).status, 0);
    const PipeCase cases[] = {
        {"DumpToHead", {"dump", "@"}, false, 34},
        {"EncodeStandardInput", {"encode", "--no-compress", "-"}, true, 10},
        {"DecodeToStandardOutput", {"decode", "-o", "-", encoded}, false, 100},
        {"ReaderGoneAtOnce", {"encode", "-u", "-o", "-", "@"}, false, 0},
    };
    for (const PipeCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        // The path of the big file is known only at run time, so "@" is replaced in a copy of the
        // arguments.
        for (std::string& arg : args)
            if (arg == "@")
                arg = big;
        ProcessResult r = process.Run(args, c.fromStandardInput ? data : "", Output::Pipe, c.readLimit);
        // The program has to die by the signal itself; exiting with an error status would not
        // count.
        EXPECT_EQ(r.signal, SIGPIPE) << "exit status " << r.exitStatus;
        EXPECT_EQ(r.err, "");
        // The reader got exactly its share, so the program had begun to write and did not fail
        // before that.
        EXPECT_EQ(r.out.size(), c.readLimit);
        EXPECT_FALSE(r.tempsLeft);
    }
    EXPECT_EQ(ReadBytes(big), data);
    EXPECT_FALSE(Exists(process.Dir().Path("big.zrn.zrn")));
}

TEST_F(CliFilter, AWholeReadEndsWithStatusZero)
{
    const std::string data = RandomBytes(200000);
    // The counterpart of the broken pipe: "-" reads standard input and the result goes to standard
    // output, which is read to its end here.
    ProcessResult r = process.Run({"encode", "-"}, data, Output::Pipe);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.out.substr(0, 4), "ZARN");
    EXPECT_FALSE(r.tempsLeft);
}

// `echo hi | zarn-cli encode > x.zrn`, as gzip does: no operand and a pipe or a
// file as standard input make a filter, both ways.
TEST_F(CliFilter, WithoutOperandsEncodeAndDecodeAreFilters)
{
    const std::string data = TextBytes(100000) + RandomBytes(5000);
    ProcessResult encoded = process.Run({"encode", "-u"}, data, Output::Pipe);
    ASSERT_EQ(encoded.exitStatus, 0) << encoded.err;
    // rfind with position 0 can match at index 0 and nowhere else, so this tests for a prefix.
    EXPECT_EQ(encoded.out.rfind("begin 644 ", 0), 0u);
    // Decode is not told about -u; it recognises the uuencoded text by itself.
    ProcessResult decoded = process.Run({"decode"}, encoded.out, Output::Pipe);
    EXPECT_EQ(decoded.exitStatus, 0) << decoded.err;
    EXPECT_TRUE(decoded.out == data) << decoded.out.size() << " bytes";
    EXPECT_FALSE(decoded.tempsLeft);
    // Standard input serves one purpose.
    ProcessResult twice = process.Run({"decode", "-i", "-"}, encoded.out, Output::Pipe);
    EXPECT_EQ(twice.exitStatus, 2);
    EXPECT_EQ(twice.err, "zarn-cli: standard input can be read only once\nTry 'zarn-cli --help'.\n");
    // test and the other commands still name their files.
    EXPECT_EQ(process.Run({"test"}, encoded.out, Output::Pipe).exitStatus, 2);
}

struct TerminalCase {
    const char* name;
    std::vector<std::string> args;
    int exitStatus;
    const char* outStart;  // what the terminal shows first; "" for nothing at all
};

// Encoded binary data does not go to a terminal unless forced; text does.
TEST_F(CliFilter, NoBinaryToATerminal)
{
    const std::string data = "text for the terminal\n";
    const std::string source = process.Dir().Write("t.txt", data);
    const std::string encoded = process.Dir().Path("t.zrn");
    ASSERT_EQ(RunCli({"encode", "-o", encoded, source}).status, 0);
    const std::string refusal =
        "zarn-cli: encoded data is not written to a terminal; -u uuencodes it, -f writes it anyway\n";
    // What counts is whether the output is binary: -u gives text, and --no-compress with
    // --no-header passes the input through unchanged, so neither needs -f. Scrambled uses the
    // source as its passphrase file too; the line has 21 characters, within the 30 that scrambling
    // accepts.
    const TerminalCase cases[] = {
        {"EncodeStandardInput", {"encode", "-"}, 1, ""},
        {"EncodeWithoutOperand", {"encode"}, 1, ""},
        {"FilterForced", {"encode", "-f"}, 0, "ZARN"},
        {"EncodeFileToDash", {"encode", "--no-compress", "-o", "-", source}, 1, ""},
        {"Scrambled", {"encode", "--no-compress", "--passphrase-file", source, "-o", "-", source}, 1, ""},
        {"Forced", {"encode", "-f", "-"}, 0, "ZARN"},
        {"Uuencoded", {"encode", "-u", "-"}, 0, "begin 644 "},
        {"PlainCopy", {"encode", "--no-compress", "--no-header", "-"}, 0, "text for the terminal"},
        {"Decoded", {"decode", "-o", "-", encoded}, 0, "text for the terminal"},
    };
    for (const TerminalCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessResult r = process.Run(c.args, data, Output::Terminal);
        EXPECT_EQ(r.exitStatus, c.exitStatus) << r.err;
        EXPECT_EQ(r.err, c.exitStatus == 0 ? "" : refusal);
        // An empty prefix matches any output, so the refused cases need the stricter comparison.
        // The others compare just the beginning, without the newline, which a terminal may turn
        // into a carriage return and a newline.
        if (*c.outStart == '\0')
            EXPECT_EQ(r.out, "");
        else
            EXPECT_EQ(r.out.rfind(c.outStart, 0), 0u) << r.out;
        EXPECT_FALSE(r.tempsLeft);
    }
    // Nor an identity, whose secret key would be on the screen.
    ProcessResult identity = process.Run({"keygen", "--no-passphrase", "-o", "-"}, "", Output::Terminal);
    // The secret key is refused like binary data: status 1 and nothing on the screen.
    EXPECT_EQ(identity.exitStatus, 1);
    EXPECT_EQ(identity.out, "");
    EXPECT_NE(identity.err.find("an identity is not written to a terminal"), std::string::npos) << identity.err;
}

} // namespace
} // namespace zarn::test
