#include "cli/SourceFile.h"

#include <fcntl.h>
#include <istream>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/DescriptorInput.h"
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

bool RefusedAsSource(const std::string& operand, const struct stat& st, ConsoleHost& host)
{
    if (S_ISDIR(st.st_mode)) {
        host.Say(operand + ": " + DirectorySourceText);
        return true;
    }
    // A device may never end (/dev/zero) and is no file to encode or decode.
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
        host.Say(operand + ": Source is a device; a source is a file, a pipe or standard input.");
        return true;
    }
    return false;
}

bool SourceFile::Open(const std::string& operand, Console& console, ConsoleHost& host)
{
    const bool standardInput = operand == "-";
    fromStandardInput_ = standardInput;
    int fd = -1;
    if (!standardInput) {
        qualified_ = path_ = shown_ = QualifyPath(operand);
        struct stat st {};
        const bool found = ::stat(path_.c_str(), &st) == 0;
        if (found && RefusedAsSource(operand, st, host))
            return false;
        const bool regular = found && S_ISREG(st.st_mode);
        // A pipe or a device is opened once only: a named pipe opened a second
        // time has lost what its writer sent to the first open.
        if (found && !regular)
            fd = ::open(qualified_.c_str(), O_RDONLY | O_CLOEXEC);
        if (regular ? !platform::FileExists(path_) : fd < 0) {
            // A file that is there but cannot be read is not a missing one.
            if (found)
                host.ReportOpenReadError(path_);
            else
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
        const std::string& folder = platform::TempDirectory();
        host.ReportCreateError((folder.empty() ? platform::TempBase() : folder) + "/cli-XXXXXX");
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    path_ = copy_->Path();
    if (standardInput)
        return CopyStreamToFile(host, console.in, shown_, path_);
    DescriptorInput buffer(fd, true);
    std::istream in(&buffer);
    return CopyStreamToFile(host, in, qualified_, path_);
}

} // namespace zarn::cli
