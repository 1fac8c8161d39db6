#pragma once
// What a transfer step needs from its host: the progress box, the five file
// reports, the message box and the string table. The dialog, the console and
// the tests each implement it.

#include <cstdint>
#include <functional>
#include <string>

namespace zarn {

class StepHost {
public:
    virtual ~StepHost() = default;

    // Opens the progress box with the text of string `stringId`.
    virtual void OpenProgress(std::uint16_t stringId) = 0;
    // Closes the progress box; does nothing when none is open.
    virtual void CloseProgress() = 0;
    // The amount that fills the bar, and the amount done; only while a box is open.
    virtual void SetTotal(std::int64_t amount) = 0;
    virtual void SetPosition(std::int64_t amount) = 0;
    // The total `total` tells, once it can: a host that keeps the calls for
    // later asks it then; others at once.
    virtual void SetTotalLater(const std::function<std::int64_t()>& total) { SetTotal(total()); }

    // The five reports: a modal box naming the file concerned (see Reports.h).
    virtual void ReportOpenReadError(const std::string& name) = 0;
    virtual void ReportCreateError(const std::string& name) = 0;
    virtual void ReportOpenEraseError(const std::string& name) = 0;
    virtual void ReportReadError(const std::string& name) = 0;
    virtual void ReportWriteError(const std::string& name) = 0;

    // A modal message box with Windows flags; returns a Windows result code.
    virtual int MessageBox(const std::string& text, const std::string& caption, unsigned flags) = 0;
    // The text of string `id`.
    virtual std::string LoadString(std::uint16_t id) = 0;
};

} // namespace zarn
