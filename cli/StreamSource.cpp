#include "cli/StreamSource.h"

#include <sys/stat.h>

#include "engine/Generator.h"
#include "engine/Reports.h"
#include "pipeline/DialogTexts.h"
#include "pipeline/Names.h"

namespace zarn::cli {

std::int64_t IstreamInput::Read(void* buffer, std::size_t count)
{
    if (in_.bad())
        return -1;
    in_.read(static_cast<char*>(buffer), static_cast<std::streamsize>(count));
    if (in_.bad())
        return -1;
    return static_cast<std::int64_t>(in_.gcount());
}

bool StreamSource::Open(const std::string& operand, Console& console, ConsoleHost& host)
{
    fromStandardInput_ = operand == "-";
    if (fromStandardInput_) {
        path_ = "stdin";
        shown_ = "standard input";
        streamInput_.emplace(console.in, shown_);
        input_.emplace(*streamInput_);
        return true;
    }
    qualified_ = path_ = shown_ = QualifyPath(operand);
    struct stat st {};
    const bool regular = ::stat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    // A pipe or a device is opened once only and read as it comes.
    file_ = platform::FileHandle::OpenRead(path_);
    if (!file_.IsOpen()) {
        host.Say(host.LoadString(OperationFailedText), host.LoadString(SourceMissingText));
        return false;
    }
    fileInput_.emplace(file_.Get(), shown_, regular ? static_cast<std::int64_t>(st.st_size) : -1);
    input_.emplace(*fileInput_);
    return true;
}

bool StreamSource::Probe(ConsoleHost& host)
{
    if (!stream::ProbeStream(*input_, kind_)) {
        host.ReportReadError(shown_);
        return false;
    }
    // The dialog's probe names a temporary, one draw, unless a header opens the file.
    if (kind_.uuencoded || !kind_.hasHeader)
        (void)RandomBelow(30000);
    host.SourceHasHeader = kind_.hasHeader;
    host.SourceUuencoded = kind_.uuencoded;
    host.BeginLineName = kind_.beginLineName;
    host.SourceHeader = kind_.header;
    return true;
}

} // namespace zarn::cli
