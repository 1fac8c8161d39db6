// The dialog and zarn-cli analyse a source alike, and draw alike while they do.
#include <gtest/gtest.h>

#include "CliRun.h"
#include "app/PipelineFixture.h"
#include "cli/ConsoleHost.h"
#include "cli/StreamSource.h"
#include "transfer/Uuencode.h"
#include "transfer/Clock.h"

namespace zarn::test {
namespace {

class Analysis : public PipelineTest {
protected:
    // The begin line carries the same name for every source made here, whatever the file on disk
    // is called.
    std::string Uuencoded(const std::string& name, const std::string& bytes)
    {
        RecordingHost encoder;
        EXPECT_TRUE(UuEncodeFile(encoder, dir.Write(name + ".raw", bytes), dir.Path(name), "inner.zrn"));
        return dir.Path(name);
    }
};

// Each source goes through both paths from the same seed, and what they found is then compared
// field by field. The sources cover a header in plain sight, one inside uuencoding, and several
// without any.
TEST_F(Analysis, DialogAndCliTellTheSameAndDrawTheSame)
{
    ZarnHeader h = FillHeader(true, false, 0, "inner.txt", "hello");
    const std::string headed = std::string(reinterpret_cast<const char*>(&h), HeaderSize) + "payload";
    const std::string cases[] = {
        dir.Write("headed.zrn", headed),
        Uuencoded("headed.uue", headed),
        Uuencoded("plain.uue", RandomBytes(500)),
        dir.Write("damaged.uue", "begin 644 d\r\nM" + std::string(60, '!') + "\r\n`\r\nxx\r\n"),
        dir.Write("plain.txt", TextBytes(500)),
        dir.Write("empty", ""),
    };
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        RandomSeed = 4711;
        PipelineHost dialog;
        const bool dialogHeader = dialog.ProbeSource(path);
        const std::uint32_t dialogSeed = RandomSeed;

        RandomSeed = 4711;
        ScriptedConsole console;
        cli::ConsoleHost host(console, false);
        cli::StreamSource source;
        ASSERT_TRUE(source.Open(path, console, host));
        // True here means that the probe ran, even for a plain or empty file; whether a header was
        // found is told by Kind(). The dialog's ProbeSource returns the header's presence itself.
        ASSERT_TRUE(source.Probe(host));
        // The seed moves on with each draw, so equal seeds show that neither side drew more than
        // the other. Otherwise whatever is drawn later would differ between them.
        EXPECT_EQ(RandomSeed, dialogSeed);
        EXPECT_EQ(source.Kind().hasHeader, dialogHeader);
        EXPECT_EQ(source.Kind().uuencoded, dialog.Source.uuencoded);
        EXPECT_EQ(source.Kind().beginLineName, dialog.Source.beginLineName);
        // Without a header there is no stored name to compare.
        if (dialogHeader) {
            EXPECT_EQ(source.Kind().header.SourceFileNameText(), dialog.Source.header.SourceFileNameText());
        }
        // Even the damaged source must pass without a report or a question.
        EXPECT_EQ(dialog.Events(), std::vector<std::string> {});
        EXPECT_TRUE(TempFilesLeft().empty());
    }
}

} // namespace
} // namespace zarn::test
