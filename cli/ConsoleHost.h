#pragma once
// The host services on a console: message boxes and the five reports printed
// on standard error, progress bars drawn there when it is a terminal, texts
// from the string table.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cli/Console.h"
#include "cli/ProgressLine.h"
#include "transfer/Failure.h"
#include "transfer/StepHost.h"

namespace zarn::cli {

class ConsoleHost final : public StepHost {
public:
    ConsoleHost(Console& console, bool progress);

    // The file a run is about: a box whose text does not name it names it first.
    std::string subject;
    // Warnings are left out (-q); failures are always said.
    bool quiet = false;
    // The source's bytes done, as the last progress position gave them.
    std::int64_t done = 0;

    // Prints "zarn-cli: <caption> <text>" on standard error; a caption that does
    // not end a sentence is followed by a colon.
    void Say(const std::string& caption, const std::string& text);
    // Prints "zarn-cli: <text>" on standard error.
    void Say(const std::string& text);
    // Says `text` unless quiet.
    void Warn(const std::string& text);
    // Shows `failure` about `file`, which becomes the subject for it alone.
    void ShowAbout(const std::string& file, Failure failure);
    // Clears the progress line, so the next text starts on a clean line.
    void ClearProgress() { bar_.BreakLine(); }
    // Reports name the file at `qualified` as `typed`, the way the user gave it.
    void ShowAs(const std::string& qualified, const std::string& typed);

    // StepHost
    void OpenProgress(std::uint16_t stringId) override;
    void CloseProgress() override;
    void SetTotal(std::int64_t amount) override;
    void SetPosition(std::int64_t amount) override;
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
    void ReportOpenReadError(const std::string& name) override;
    void ReportCreateError(const std::string& name) override;
    void ReportOpenEraseError(const std::string& name) override;
    void ReportReadError(const std::string& name) override;
    void ReportWriteError(const std::string& name) override;
    std::string LoadString(std::uint16_t id) override;

private:
    std::string Shown(const std::string& name) const;

    Console& console_;
    std::vector<std::pair<std::string, std::string>> typed_;
    ProgressBar bar_;
};

} // namespace zarn::cli
