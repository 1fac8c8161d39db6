// Our text against GNU sharutils' uuencode and uudecode, both ways.
#include "transfer/Uuencode.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/Recording.h"
#include "support/TestFiles.h"

namespace zarn::test {
namespace {

// True only for exit status 0; a command that cannot be run counts as failed.
bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

class UuInterop : public ::testing::TestWithParam<std::size_t> {
protected:
    // Missing tools fail the tests and do not skip them. The fatal failure here also keeps the
    // test body from running.
    void SetUp() override
    {
        if (!Shell("command -v uuencode >/dev/null && command -v uudecode >/dev/null"))
            FAIL() << "uuencode and uudecode are not installed (Debian package sharutils; `make deps`)";
    }
    // The seed follows from the size, so a failing size can be repeated with the same bytes.
    std::string Data() const { return RandomBytes(GetParam(), static_cast<unsigned>(GetParam()) + 1); }
    TestDir dir;
};

TEST_P(UuInterop, OurTextDecodesWithUudecode)
{
    std::string data = Data();
    RecordingHost host;
    ASSERT_TRUE(UuEncodeFile(host, dir.Write("in.bin", data), dir.Path("our.uue"), "peer.bin"));
    // uudecode creates the file named on the begin line in the current folder, hence the cd.
    ASSERT_TRUE(Shell("cd '" + dir.Root() + "' && uudecode our.uue"));
    ASSERT_TRUE(Exists(dir.Path("peer.bin")));
    EXPECT_EQ(ReadBytes(dir.Path("peer.bin")), data);
}

TEST_P(UuInterop, UuencodeTextDecodesWithOurs)
{
    std::string data = Data();
    dir.Write("in.bin", data);
    ASSERT_TRUE(Shell("cd '" + dir.Root() + "' && uuencode in.bin their.bin > their.uue"));
    RecordingHost host;
    std::string name;
    // The bytes go to the path given here; the name in the text is only handed back.
    EXPECT_EQ(UuDecodeFile(host, dir.Path("their.uue"), dir.Path("out.bin"), name, true), 0);
    EXPECT_EQ(name, "their.bin");
    EXPECT_EQ(ReadBytes(dir.Path("out.bin")), data);
}

// The sizes lie around the 45 bytes of a full line, with an empty file and 3 MiB at the extremes.
INSTANTIATE_TEST_SUITE_P(Sizes, UuInterop, ::testing::Values(0, 1, 44, 45, 46, 47, 48, 3 << 20));

} // namespace
} // namespace zarn::test
