#pragma once
// The services of the engine on a console: message boxes printed on standard
// error, progress bars drawn there when it is a terminal, the source analysis.
// A console has no dialog items: runs take a TransferRequest instead.

#include <cstdint>
#include <string>

#include "cli/Console.h"
#include "cli/ProgressLine.h"
#include "app/ZarnOperations.h"

namespace zarn::cli {

class ConsoleHost final : public ZarnOperations {
public:
    ConsoleHost(Console& console, bool progress);

    // The file a run is about: a box whose text does not name it names it first.
    std::string subject;

    // Prints "zarn-cli: <caption> <text>" on standard error; a caption that does
    // not end a sentence is followed by a colon.
    void Say(const std::string& caption, const std::string& text);
    // Prints "zarn-cli: <text>" on standard error.
    void Say(const std::string& text);

    // StepHost
    void OpenProgress(std::uint16_t stringId) override;
    void CloseProgress() override;
    void SetTotal(std::int64_t amount) override;
    void SetPosition(std::int64_t amount) override;
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;

private:
    Console& console_;
    ProgressBar bar_;
};

} // namespace zarn::cli
