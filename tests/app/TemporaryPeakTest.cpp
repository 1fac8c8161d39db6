// The dialog's temporaries: each goes once the next step has read it, and the
// most they hold at once stays within what the plan reckons for their place.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/PipelineFixture.h"
#include "platform/TempNames.h"
#include "transfer/Plan.h"

namespace zarn::test {
namespace {

// Measures the temporaries whenever a step's progress box closes, while the
// step's input and result are both there.
class MeasuringHost : public PipelineHost {
public:
    std::int64_t peak = 0;
    void CloseProgress() override
    {
        std::int64_t held = 0;
        std::error_code ec;
        for (const std::string& directory : platform::TempDirectories())
            for (const auto& entry : std::filesystem::recursive_directory_iterator(directory, ec))
                if (entry.is_regular_file(ec))
                    held += static_cast<std::int64_t>(entry.file_size(ec));
        peak = std::max(peak, held);
        PipelineHost::CloseProgress();
    }
};

TEST_F(PipelineTest, TemporariesHoldLittleMoreThanTwoSteps)
{
    const std::string data = RandomBytes(400000);
    const std::int64_t size = static_cast<std::int64_t>(data.size());
    Dialog(dir.Write("data.bin", data), dir.Path("data.uue"), false, true);
    host.answers = {IDNO};
    host.EncodeSource();
    const std::int64_t uuSize = static_cast<std::int64_t>(ReadBytes(dir.Path("data.uue")).size());
    struct Case {
        const char* what;
        const char* source;
        bool compress, uuencode;
        const char* passphrase;
        double most;  // times the data's size
    } cases[] = {
        // Result and input of the last step.
        {"compress, scramble, uuencode", "data.bin", true, true, "pw", 2.45},
        {"scramble alone", "data.bin", false, false, "pw", 2.05},
        // The uudecoded data stays for the header's check until the header is written.
        {"uuencoded source, compress, scramble", "data.uue", true, false, "pw", 3.05},
        {"uuencoded source, all of it", "data.uue", true, true, "pw", 3.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeasuringHost h;
        const std::string source = dir.Path(c.source);
        h.ProbeSource(source);
        h.texts[item::SourceName] = source;
        h.texts[item::DestinationName] = dir.Path("out");
        h.texts[item::Passphrase] = c.passphrase;
        h.texts[item::Message] = "No Message.";
        h.checks[item::Compress] = c.compress;
        h.checks[item::Uuencode] = c.uuencode;
        h.OverwriteConsent = true;
        h.EncodeSource();
        ASSERT_EQ(h.texts[item::Outcome], "Operation successful.");
        EXPECT_LE(h.peak, static_cast<std::int64_t>(c.most * static_cast<double>(size)));
        const bool uuencodedSource = std::string(c.source) == "data.uue";
        EXPECT_LE(h.peak, TemporaryPeak(EncodePlan(h.ReadRequest(), h.Source), uuencodedSource ? uuSize : size));

        MeasuringHost back;
        back.ProbeSource(dir.Path("out"));
        back.texts[item::SourceName] = dir.Path("out");
        back.texts[item::DestinationName] = dir.Path("back");
        back.texts[item::Passphrase] = c.passphrase;
        back.OverwriteConsent = true;
        back.DecodeSource();
        ASSERT_EQ(back.texts[item::Outcome], "Operation successful.");
        EXPECT_EQ(ReadBytes(dir.Path("back")), data);
        const std::int64_t encoded = static_cast<std::int64_t>(ReadBytes(dir.Path("out")).size());
        EXPECT_LE(back.peak, 2 * encoded + 8192);
        EXPECT_LE(back.peak, TemporaryPeak(DecodePlan(back.Source), encoded));
        EXPECT_TRUE(TempFilesLeft().empty());
    }
}

} // namespace
} // namespace zarn::test
