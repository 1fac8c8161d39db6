/*
 * Keeps a temporary file in a fresh directory of its own and copies whole streams into and out of
 * files. When the directory cannot be made both paths stay empty, so callers test Made() before
 * they use Path(). The copy functions are independent of the class and move one buffer at a time;
 * a partly written file is left for its owner to erase.
 */
#include "cli/PrivateFile.h"

#include <istream>
#include <ostream>
#include <unistd.h>
#include <vector>

#include "cli/Signals.h"
#include "engine/Constants.h"
#include "engine/CopyErase.h"
#include "platform/Files.h"
#include "platform/TempNames.h"

namespace zarn::cli {

PrivateFile::PrivateFile(StepHost& host, const std::string& name) : host_(host)
{
    const std::string& base = platform::TempDirectory();
    if (base.empty())
        return;
    std::string pattern = base + "/cli-XXXXXX";
    // mkdtemp writes the unique name over the six X's in place; the members are set only once the
    // directory exists.
    if (::mkdtemp(pattern.data())) {
        directory_ = pattern;
        path_ = directory_ + "/" + name;
    }
}

PrivateFile::~PrivateFile()
{
    if (directory_.empty())
        return;
    // The file goes first, since rmdir removes only an empty directory.
    EraseFile(host_, path_);
    ::rmdir(directory_.c_str());
}

bool CopyStreamToFile(StepHost& host, std::istream& in, const std::string& inName, const std::string& path)
{
    platform::FileHandle file = platform::FileHandle::Create(path);
    if (!file.IsOpen()) {
        host.ReportCreateError(path);
        return false;
    }
    std::vector<char> buffer(BufferSize);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last read comes up short and sets the fail state, yet its bytes still count.
        auto n = static_cast<std::size_t>(in.gcount());
        if (n > 0 && !file.Write(buffer.data(), n)) {
            host.ReportWriteError(path);
            return false;
        }
    }
    // Reaching the end sets the fail state too, so only bad() marks a real read error.
    if (in.bad()) {
        host.ReportReadError(inName);
        return false;
    }
    if (!file.Close()) {
        host.ReportWriteError(path);
        return false;
    }
    return true;
}

bool CopyFileToStream(StepHost& host, const std::string& path, std::ostream& out, const std::string& outName)
{
    platform::FileHandle file = platform::FileHandle::OpenRead(path);
    if (!file.IsOpen()) {
        host.ReportOpenReadError(path);
        return false;
    }
    std::vector<char> buffer(BufferSize);
    for (;;) {
        std::int64_t n = file.Read(buffer.data(), buffer.size());
        if (n < 0) {
            host.ReportReadError(path);
            return false;
        }
        if (n == 0)
            break;
        if (!out.write(buffer.data(), static_cast<std::streamsize>(n)))
            break;
    }
    // A failed write above leaves the stream failed, so this one test catches it as well.
    if (!out.flush()) {
        if (!PipeBroken())
            host.ReportWriteError(outName);
        return false;
    }
    return true;
}

} // namespace zarn::cli
