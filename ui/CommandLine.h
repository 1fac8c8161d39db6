#pragma once
// The dialog's command line: `zarn [FILE]`, `zarn --help`, `zarn --version`,
// and the toolkit's own display options (-style NAME, -reverse, ...). The
// dialog takes FILE as its source, as if typed and the field left.

#include <string>
#include <vector>

namespace zarn::ui {

struct StartRequest {
    enum class Action { Run, Help, Version, UsageError };
    Action action = Action::Run;
    std::string file;   // the source to start with; empty for none
    std::string error;  // what is wrong, for UsageError
    std::vector<std::string> toolkitOptions;  // for Qt, each with its value
};

// Reads the arguments after the program name. "--" ends the options; a
// lone "-" is a file name.
[[nodiscard]] StartRequest ParseStartArguments(const std::vector<std::string>& args);

// The answer to --help.
std::string StartUsageText();
// The answer to --version.
std::string StartVersionText();

// Makes the folder of `file` the current directory, so that proposals land
// beside it, and returns the fully qualified name of `file`. A folder that
// cannot be entered leaves the current directory as it was.
std::string EnterFolderOf(const std::string& file);

// Answers --help, --version and usage errors on standard output or error;
// returns the exit code, or -1 when the dialog is to run.
[[nodiscard]] int AnswerStartRequest(const StartRequest& request);

} // namespace zarn::ui
