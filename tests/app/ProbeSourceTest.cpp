/*
 * Probes sources of many kinds and checks what the host then knows of them: whether a header was
 * found, whether the source is uuencoded, and the name in its begin line. The helpers build the
 * sources in the test directory, with a header at the start of the file or inside the uuencoded
 * data. Probing must stay quiet and leave no temporary, and only a source that cannot be opened is
 * reported.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "transfer/HeaderSteps.h"
#include "transfer/Uuencode.h"
#include "app/PipelineFixture.h"
#include "transfer/Clock.h"

namespace zarn::test {
namespace {

// The struct's own bytes serve as the file's header, so `data` starts at offset HeaderSize.
std::string Headed(const std::string& data)
{
    ZarnHeader h = FillHeader(false, false, 0, "inner.txt", "");
    return std::string(reinterpret_cast<const char*>(&h), HeaderSize) + data;
}

class ProbeTest : public PipelineTest {
protected:
    // `beginName` goes into the begin line and may differ from the file's name on disk, which lets
    // a test tell the two apart.
    std::string Uuencoded(const std::string& name, const std::string& bytes, const std::string& beginName)
    {
        std::string plain = dir.Write(name + ".raw", bytes);
        RecordingHost encoder;
        EXPECT_TRUE(UuEncodeFile(encoder, plain, dir.Path(name), beginName));
        return dir.Path(name);
    }
};

TEST_F(ProbeTest, ClassifiesSources)
{
    struct Case {
        const char* what;
        std::string path;
        bool header;
        bool uuencoded;
    };
    // Damage inside the first 144 bytes: the terminator comes early and no "end" follows.
    std::string damaged = dir.Write("damaged.uue", "begin 644 d\r\nM" + std::string(60, '!') + "\r\n`\r\nxx\r\n");
    // In the damaged file 'M' announces 45 bytes (77 - 32) and its 60 characters supply them, but
    // the terminator follows before a header's 144 bytes are reached. The "tiny" file is short as
    // well, yet it ends properly and so still counts as uuencoded.
    const Case cases[] = {
        {"header at byte 0", dir.Write("enc.zrn", Headed("payload")), true, false},
        {"uuencoded encoded file", Uuencoded("enc.uue", Headed(RandomBytes(500)), "enc.zrn"), true, true},
        {"uuencoded plain file", Uuencoded("plain.uue", RandomBytes(500), "plain.bin"), false, true},
        {"uuencoded, shorter than a header", Uuencoded("short.uue", "tiny", "t"), false, true},
        {"uuencoded, damaged early", damaged, false, false},
        {"plain file", dir.Write("plain.txt", TextBytes(500)), false, false},
        {"empty file", dir.Write("empty", ""), false, false},
        {"endless NUL bytes", "/dev/zero", false, false},
    };
    ::alarm(30);  // the probe of an endless source must end
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One host serves every case, so the name from an earlier source is dropped first.
        host.Source.beginLineName.clear();
        EXPECT_EQ(host.ProbeSource(c.path), c.header);
        EXPECT_EQ(host.Source.uuencoded, c.uuencoded);
        EXPECT_TRUE(TempFilesLeft().empty());
    }
    ::alarm(0);
    EXPECT_TRUE(host.CallsStartingWith("Report").empty());
    EXPECT_TRUE(host.CallsStartingWith("MessageBox").empty());
    EXPECT_TRUE(host.CallsStartingWith("OpenProgress").empty());
}

TEST_F(ProbeTest, KeepsTheBeginLineName)
{
    EXPECT_TRUE(host.ProbeSource(Uuencoded("enc.uue", Headed("x"), "mailed.zrn")));
    EXPECT_EQ(host.Source.beginLineName, "mailed.zrn");
    // The begin line names the encoded file, the header the file that was encoded; the probe must
    // not mix them up.
    EXPECT_EQ(host.Source.header.SourceFileNameText(), "inner.txt");
}

TEST_F(ProbeTest, MissingFileIsReportedOnce)
{
    EXPECT_FALSE(host.ProbeSource(dir.Path("none")));
    EXPECT_EQ(host.Events(), std::vector<std::string> {"ReportOpenReadError " + dir.Path("none")});
    EXPECT_FALSE(host.Source.uuencoded);
}

} // namespace
} // namespace zarn::test
