#pragma once
// A host that shows nothing and answers every box with OK: for work whose
// failures are left to a later, shown attempt, or to nobody.

#include "transfer/StringTable.h"
#include "transfer/MessageBox.h"
#include "transfer/StepHost.h"

namespace zarn {

class SilentHost final : public StepHost {
public:
    // StepHost
    void OpenProgress(std::uint16_t) override {}
    void CloseProgress() override {}
    void SetTotal(std::int64_t) override {}
    void SetPosition(std::int64_t) override {}
    void ReportOpenReadError(const std::string&) override {}
    void ReportCreateError(const std::string&) override {}
    void ReportOpenEraseError(const std::string&) override {}
    void ReportReadError(const std::string&) override {}
    void ReportWriteError(const std::string&) override {}
    int MessageBox(const std::string&, const std::string&, unsigned) override { return IDOK; }
    std::string LoadString(std::uint16_t id) override { return StringText(id); }
};

} // namespace zarn
