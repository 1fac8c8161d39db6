#include "cli/SourceFile.h"

#include <fstream>
#include <sys/stat.h>

#include "engine/Reports.h"
#include "pipeline/DialogTexts.h"
#include "pipeline/Names.h"
#include "platform/Files.h"
#include "platform/TempNames.h"

namespace zarn::cli {

std::string LastComponent(const std::string& path)
{
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SourceFile::Open(const std::string& operand, Console& console, ConsoleHost& host)
{
    const bool standardInput = operand == "-";
    fromStandardInput_ = standardInput;
    std::ifstream in;
    if (!standardInput) {
        qualified_ = path_ = shown_ = QualifyPath(operand);
        struct stat st {};
        const bool found = ::stat(path_.c_str(), &st) == 0;
        if (found && S_ISDIR(st.st_mode)) {
            host.Say(operand + ": " + DirectorySourceText);
            return false;
        }
        const bool regular = found && S_ISREG(st.st_mode);
        // A pipe or a device is opened once only: a named pipe opened a second
        // time has lost what its writer sent to the first open.
        if (found && !regular)
            in.open(qualified_, std::ios::binary);
        if (regular ? !platform::FileExists(path_) : !in.is_open()) {
            host.Say(operand + ": " + host.LoadString(SourceMissingText));
            return false;
        }
        if (regular)
            return true;
    } else {
        shown_ = "standard input";
    }
    copy_.emplace(host, standardInput ? std::string("stdin") : LastComponent(path_));
    if (!copy_->Made()) {
        host.ReportCreateError(platform::TempDirectory() + "/cli-XXXXXX");
        return false;
    }
    path_ = copy_->Path();
    if (standardInput)
        return CopyStreamToFile(host, console.in, shown_, path_);
    return CopyStreamToFile(host, in, qualified_, path_);
}

} // namespace zarn::cli
