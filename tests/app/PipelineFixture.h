#pragma once
// A pipeline host with dialog items filled like the dialog's, over a test directory.

#include <gtest/gtest.h>

#include "codec/Generator.h"
#include "app/DialogItems.h"
#include "transfer/Clock.h"
#include "support/Recording.h"
#include "support/TestFiles.h"

namespace zarn::test {

// Records which temporaries are erased ("EraseFile CMP"), besides the services.
class PipelineHost : public RecordingOperations {
public:
    bool EraseFile(const std::string& name) override
    {
        auto slash = name.rfind('/');
        std::string base = name.substr(slash + 1);
        calls.push_back("EraseFile " + (base.size() > 4 && base[0] == '~' ? base.substr(1, 3) : base));
        return RecordingOperations::EraseFile(name);
    }
};

class PipelineTest : public ::testing::Test {
protected:
    TestDir dir;
    PipelineHost host;

    void SetUp() override
    {
        SetClock([] { return DateTime {2026, 12, 22, 10, 30, 44, 12}; });
        RandomSeed = 12345;
    }
    void TearDown() override { SetClock({}); }

    // Fills the dialog like a user about to press the perform button.
    void Dialog(const std::string& source, const std::string& destination, bool compress, bool uuencode,
                const std::string& passphrase = "", const std::string& message = "No Message.")
    {
        host.texts[item::SourceName] = source;
        host.texts[item::DestinationName] = destination;
        host.texts[item::Passphrase] = passphrase;
        host.texts[item::Message] = message;
        host.checks[item::Compress] = compress ? 1 : 0;
        host.checks[item::Uuencode] = uuencode ? 1 : 0;
        // As after Yes to the overwrite question: cases may reuse a destination.
        host.OverwriteConsent = true;
    }
    // Analyses a source as choosing it in the dialog does.
    void Choose(PipelineHost& h, const std::string& source)
    {
        h.ProbeSource(source);
    }
    std::string Outcome() { return host.texts[item::Outcome]; }
    // Chooses `encoded` and decodes it into "back" with `decoder` as its dialog;
    // the outcome text it shows.
    std::string DecodeAsDialog(PipelineHost& decoder, const std::string& encoded, const std::string& passphrase = "")
    {
        Choose(decoder, encoded);
        decoder.texts[item::SourceName] = encoded;
        decoder.texts[item::DestinationName] = dir.Path("back");
        decoder.texts[item::Passphrase] = passphrase;
        decoder.OverwriteConsent = true;
        decoder.DecodeSource();
        return decoder.texts[item::Outcome];
    }
    std::string DecodeAsDialog(const std::string& encoded, const std::string& passphrase)
    {
        PipelineHost decoder;
        return DecodeAsDialog(decoder, encoded, passphrase);
    }
};

} // namespace zarn::test
