#include <gtest/gtest.h>

#include <filesystem>

#include "CliRun.h"
#include "support/TestFiles.h"

namespace zarn::test {
namespace {

namespace fs = std::filesystem;

// Three plain sources and an empty folder for the results.
class CliSources : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory(dir.Path("out"));
        fs::create_directory(dir.Path("back"));
        for (const char* name : {"a.txt", "b.bin", "c"})
            sources.push_back(dir.Write(name, std::string(name) + TextBytes(3000)));
    }
    std::vector<std::string> Args(std::vector<std::string> head, const std::vector<std::string>& tail)
    {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    }

    TestDir dir;
    std::vector<std::string> sources;
};

TEST_F(CliSources, EverySourceGoesIntoTheFolderUnderItsDefaultName)
{
    CliResult encoded = RunCli(Args({"encode"}, {sources[0], sources[1], sources[2], dir.Path("out")}));
    ASSERT_EQ(encoded.status, 0) << encoded.err;
    EXPECT_EQ(encoded.err, "");
    const std::vector<std::string> made = {dir.Path("out/a.zrn"), dir.Path("out/b.zrn"), dir.Path("out/c.zrn")};
    for (const std::string& name : made)
        EXPECT_TRUE(Exists(name)) << name;

    CliResult decoded = RunCli(Args({"decode", "-t", dir.Path("back")}, made));
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    for (const std::string& source : sources)
        EXPECT_EQ(ReadBytes(dir.Path("back/" + fs::path(source).filename().string())), ReadBytes(source));
}

TEST_F(CliSources, OneOrTwoOperandsKeepTheirMeaning)
{
    // DEST a folder: the default name inside it.
    CliResult intoFolder = RunCli({"encode", sources[0], dir.Path("out")});
    EXPECT_EQ(intoFolder.status, 0) << intoFolder.err;
    EXPECT_TRUE(Exists(dir.Path("out/a.zrn")));
    CliResult decoded = RunCli({"decode", dir.Path("out/a.zrn"), dir.Path("back/")});
    EXPECT_EQ(decoded.status, 0) << decoded.err;
    EXPECT_EQ(ReadBytes(dir.Path("back/a.txt")), ReadBytes(sources[0]));
    // -o names the DEST of a single SOURCE.
    CliResult output = RunCli({"encode", "-o", dir.Path("named"), sources[1]});
    EXPECT_EQ(output.status, 0) << output.err;
    EXPECT_EQ(RunCli({"decode", "--output=" + dir.Path("named.out"), dir.Path("named")}).status, 0);
    EXPECT_EQ(ReadBytes(dir.Path("named.out")), ReadBytes(sources[1]));
}

TEST_F(CliSources, AFailureIsReportedAndTheOthersGoOn)
{
    WriteBytes(dir.Path("out/b.zrn"), "already here");
    CliResult r = RunCli(Args({"encode"}, {sources[0], dir.Path("none"), sources[1], sources[2], dir.Path("out")}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zarn-cli: " + dir.Path("none") + ": Source file does not exist.\n"
                     "zarn-cli: " + dir.Path("out/b.zrn") + ": Destination file exists. Use -f to overwrite it.\n");
    EXPECT_TRUE(Exists(dir.Path("out/a.zrn")));
    EXPECT_EQ(ReadBytes(dir.Path("out/b.zrn")), "already here");
    EXPECT_TRUE(Exists(dir.Path("out/c.zrn")));
    EXPECT_TRUE(TempFilesLeft().empty());
}

TEST_F(CliSources, MessagesWithoutANameNameTheSource)
{
    const std::string pass = WritePrivate(dir, "pass", "right\n");
    const std::string wrong = WritePrivate(dir, "wrong", "wrong\n");
    ASSERT_EQ(RunCli({"encode", "--passphrase-file", pass, sources[0], dir.Path("out")}).status, 0);
    ASSERT_EQ(RunCli({"encode", "--no-compress", sources[1], dir.Path("out")}).status, 0);
    CliResult r = RunCli({"decode", "--passphrase-file", wrong, dir.Path("out/a.zrn"), dir.Path("out/b.zrn"),
                          dir.Path("back")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("zarn-cli: " + dir.Path("out/a.zrn") + ": Operation failed. The Passphrase seems", 0), 0u)
        << r.err;
    // The other file takes no passphrase: that is said on a line of its own.
    const std::string unused =
        "zarn-cli: " + dir.Path("out/b.zrn") + " is neither scrambled nor encrypted: the passphrase is not used\n";
    EXPECT_EQ(r.err.find('\n') + 1, r.err.size() - unused.size()) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - unused.size()), unused);
    EXPECT_FALSE(Exists(dir.Path("back/a.txt")));
    EXPECT_EQ(ReadBytes(dir.Path("back/b.bin")), ReadBytes(sources[1]));
}

TEST_F(CliSources, TheTargetMustBeAFolder)
{
    for (const std::vector<std::string>& args :
         {Args({"encode"}, {sources[0], sources[1], dir.Path("nowhere")}),
          Args({"encode"}, {sources[0], sources[1], sources[2]}),
          Args({"decode", "-t", sources[2]}, {sources[0]})}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        CliResult r = RunCli(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("zarn-cli: target '", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("' is not a directory\n"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(fs::is_empty(dir.Path("out")));
    EXPECT_EQ(ReadBytes(sources[2]), std::string("c") + TextBytes(3000));
}

} // namespace
} // namespace zarn::test
