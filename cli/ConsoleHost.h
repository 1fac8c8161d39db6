#pragma once
// The steps and pipelines hosted on a console: dialog items answered from the
// command line, message boxes printed on standard error, progress bars drawn
// there when it is a terminal.

#include <cstdint>
#include <string>

#include "cli/Console.h"
#include "cli/ProgressBar.h"
#include "pipeline/ZarnOperations.h"

namespace zarn::cli {

enum class Outcome { None, Successful, Failed };

class ConsoleHost final : public ZarnOperations {
public:
    ConsoleHost(Console& console, bool progress);
    // Wipes the passphrase.
    ~ConsoleHost() override;

    // What the dialog's items would hold.
    std::string source;
    std::string destination;
    std::string passphrase;
    std::string message;
    bool compress = true;
    bool uuencode = false;
    bool headerAnswer = true;  // the answer to the header question

    // The outcome the last pipeline showed, and the boxes shown so far.
    Outcome outcome = Outcome::None;
    int boxesShown = 0;

    // Prints "zarn-cli: <caption>: <text>" on standard error.
    void Say(const std::string& caption, const std::string& text);
    // Prints "zarn-cli: <text>" on standard error.
    void Say(const std::string& text);

    // StepHost
    void OpenProgress(std::uint16_t stringId) override;
    void CloseProgress() override;
    void SetTotal(std::int64_t amount) override;
    void SetPosition(std::int64_t amount) override;
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;

    // ZarnOperations
    void SetItemTextFromResource(int item, std::uint16_t stringId) override;
    void DestinationChosen(const std::string& name) override;
    void UpdateButtons() override;
    std::string ItemText(int item) override;
    int CheckState(int item) override;

private:
    Console& console_;
    ProgressBar bar_;
};

} // namespace zarn::cli
