#pragma once
// A step host that shows nothing, answers every box with OK and keeps the last position.

#include <cstdint>
#include <string>

#include "transfer/MessageBox.h"
#include "transfer/StepHost.h"

namespace zarn {
class QuietHost : public zarn::StepHost {
public:
    void OpenProgress(std::uint16_t) override {}
    void CloseProgress() override {}
    void SetTotal(std::int64_t) override {}
    void SetPosition(std::int64_t amount) override { position = amount; }
    void ReportOpenReadError(const std::string&) override {}
    void ReportCreateError(const std::string&) override {}
    void ReportOpenEraseError(const std::string&) override {}
    void ReportReadError(const std::string&) override {}
    void ReportWriteError(const std::string&) override {}
    int MessageBox(const std::string&, const std::string&, unsigned) override { return zarn::IDOK; }
    std::string LoadString(std::uint16_t) override { return {}; }

    std::int64_t position = 0;
};
} // namespace zarn
