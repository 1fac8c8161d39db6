#pragma once
// Test hosts that record every service call as a short string, in order
// ("OpenProgress 2001", "SetPosition 30000", "ReportReadError in.bin",
// "MessageBox 0x10 Operation failed.|Error ..."), and answer message boxes
// from a script (without a script: the box's default button).

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "transfer/MessageBox.h"
#include "transfer/StepHost.h"
#include "app/DialogItems.h"
#include "app/ZarnOperations.h"
#include "transfer/StringTable.h"

namespace zarn::test {

// The result of pressing Enter on a box with these flags.
int DefaultAnswer(unsigned flags);
std::string Hex(unsigned value);

template <class Base>
class Recording : public Base {
public:
    std::vector<std::string> calls;
    std::deque<int> answers;
    int openProgress = 0;  // boxes open now; a step must leave it at 0

    // Calls that start with `prefix`.
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.rfind(prefix, 0) == 0)
                out.push_back(c);
        return out;
    }
    // Every call but SetTotal and SetPosition.
    std::vector<std::string> Events() const
    {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.rfind("SetTotal", 0) != 0 && c.rfind("SetPosition", 0) != 0)
                out.push_back(c);
        return out;
    }

    // StepHost
    void OpenProgress(std::uint16_t id) override
    {
        ++openProgress;
        calls.push_back("OpenProgress " + std::to_string(id));
    }
    void CloseProgress() override
    {
        if (openProgress > 0)
            --openProgress;
        calls.push_back("CloseProgress");
    }
    void SetTotal(std::int64_t amount) override { calls.push_back("SetTotal " + std::to_string(amount)); }
    void SetPosition(std::int64_t amount) override { calls.push_back("SetPosition " + std::to_string(amount)); }
    void ReportOpenReadError(const std::string& name) override { calls.push_back("ReportOpenReadError " + name); }
    void ReportCreateError(const std::string& name) override { calls.push_back("ReportCreateError " + name); }
    void ReportOpenEraseError(const std::string& name) override { calls.push_back("ReportOpenEraseError " + name); }
    void ReportReadError(const std::string& name) override { calls.push_back("ReportReadError " + name); }
    void ReportWriteError(const std::string& name) override { calls.push_back("ReportWriteError " + name); }
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override
    {
        calls.push_back("MessageBox " + Hex(flags) + " " + caption + "|" + text);
        if (answers.empty())
            return DefaultAnswer(flags);
        int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::string LoadString(std::uint16_t id) override { return StringText(id); }
};

using RecordingHost = Recording<StepHost>;

// A pipeline host: dialog items are plain maps the test fills.
class RecordingOperations : public Recording<ZarnOperations> {
public:
    std::map<int, std::string> texts;
    std::map<int, int> checks;

    void SetItemTextFromResource(int item, std::uint16_t id) override
    {
        texts[item] = StringText(id);
        calls.push_back("SetItemTextFromResource " + std::to_string(item) + " " + std::to_string(id));
    }
    void DestinationChosen(const std::string& name) override { calls.push_back("DestinationChosen " + name); }
    void UpdateButtons() override { calls.push_back("UpdateButtons"); }
    std::string ItemText(int item) override { return texts[item]; }
    int CheckState(int item) override { return checks[item]; }

    // The request the items make, as the dialog hands it down.
    TransferRequest ReadRequest()
    {
        TransferRequest request;
        request.source = texts[item::SourceName];
        request.destination = texts[item::DestinationName];
        request.passphrase = texts[item::Passphrase];
        request.message = texts[item::Message];
        request.compress = checks[item::Compress] == 1;
        request.uuencode = checks[item::Uuencode] == 1;
        request.protection = checks[item::Encrypt] == 1 ? Protection::Encrypt : Protection::Scramble;
        request.askHeader = true;
        request.overwrite = OverwriteConsent;
        request.recipients = ChosenRecipients;
        return request;
    }
    // The sequences on the items' request, as the perform button runs them.
    using ZarnOperations::DecodeSource;
    using ZarnOperations::EncodeSource;
    void EncodeSource() { EncodeSource(ReadRequest()); }
    void DecodeSource() { DecodeSource(ReadRequest()); }
};

} // namespace zarn::test
