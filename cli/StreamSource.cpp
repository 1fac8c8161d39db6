/*
 * Turns one operand into an input whose start can be read twice. Open picks the reader by what the
 * operand is (a stream, a descriptor of its own or a file handle), keeps it in a member and puts
 * the replaying input_ over it. Probe reads through input_ to fill kind_, so it needs an Open that
 * returned true. ReadAsOpened belongs after the reading, when it compares the file with the stamp
 * Open took.
 */
#include "cli/StreamSource.h"
#include "cli/Texts.h"

#include "transfer/Plan.h"
#include "transfer/Reports.h"
#include "transfer/DialogTexts.h"
#include "transfer/Names.h"
#include "platform/Files.h"
#include "platform/Interrupt.h"

namespace zarn::cli {

// Gives "c" for "a/c", the whole text when there is no slash, and an empty string for "a/".
std::string LastComponent(const std::string& path)
{
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool RefusedAsSource(const std::string& operand, const platform::FileStatus& status, ConsoleHost& host)
{
    if (status.IsDirectory()) {
        host.Say(operand + ": " + Tr(DirectorySourceText));
        return true;
    }
    // A device may never end (/dev/zero) and is no file to encode or decode.
    if (status.IsDevice()) {
        host.Say(Tr("%s: Source is a device; a source is a file, a pipe or standard input.", {operand}));
        return true;
    }
    return false;
}


std::int64_t IstreamInput::Read(void* buffer, std::size_t count)
{
    platform::SetFailureReason(0);  // a stream gives no reason
    if (in_.bad())
        return -1;
    in_.read(static_cast<char*>(buffer), static_cast<std::streamsize>(count));
    // Only badbit is an error. The end of the data sets eofbit and failbit instead, so with 5
    // bytes left a request for 8 returns 5 and the next call returns 0.
    if (in_.bad())
        return -1;
    return static_cast<std::int64_t>(in_.gcount());
}

std::int64_t PipeInput::Read(void* buffer, std::size_t count)
{
    return platform::ReadUnlessStopped(fd_.Get(), buffer, count);
}

bool StreamSource::Open(const std::string& operand, Console& console, ConsoleHost& host)
{
    fromStandardInput_ = operand == "-";
    if (fromStandardInput_) {
        path_ = "stdin";
        shown_ = Tr("standard input");
        streamInput_.emplace(console.in, shown_);
        input_.emplace(*streamInput_);
        return true;
    }
    qualified_ = path_ = QualifyPath(operand);
    shown_ = operand;
    const platform::FileStatus status = platform::StatusOf(path_);
    const bool found = status.Exists();
    if (found && RefusedAsSource(operand, status, host))
        return false;
    const bool regular = status.IsRegular();
    // A file that is there but cannot be opened is not a missing one.
    auto cannotOpen = [&] {
        if (found)
            host.ReportOpenReadError(shown_);
        else
            host.Say(operand + ": " + host.LoadString(SourceMissingText));
        return false;
    };
    if (found && !regular) {
        // A pipe is opened once only (waiting for its writer) and read as it comes.
        platform::Descriptor fd(platform::OpenDescriptor(path_));
        if (!fd.IsOpen())
            return cannotOpen();
        deviceInput_.emplace(std::move(fd), shown_);
        input_.emplace(*deviceInput_);
        return true;
    }
    file_ = platform::FileHandle::OpenRead(path_);
    if (!file_.IsOpen())
        return cannotOpen();
    // Taken from the open handle, not the path, so it describes the very file that is read even if
    // its name passes to another one.
    if (regular)
        opened_ = platform::StampOf(file_.Get());
    // The size is -1 when the name was missing at the status check but could be opened after all;
    // such a file has no stamp either, so ReadAsOpened lets it pass.
    fileInput_.emplace(file_.Get(), shown_, regular ? status.size : -1);
    input_.emplace(*fileInput_);
    return true;
}

bool StreamSource::ReadAsOpened(ConsoleHost& host) const
{
    if (!opened_)
        return true;
    const std::optional<platform::FileStamp> now = platform::StampOf(file_.Get());
    // A stamp that can no longer be taken counts as a change.
    if (now && now->SameData(*opened_))
        return true;
    host.Say(FormatText(host.LoadString(ChangedWhileReadText), shown_));
    return false;
}

bool StreamSource::Probe(ConsoleHost& host)
{
    if (!stream::ProbeStream(*input_, kind_)) {
        host.ReportReadError(shown_);
        return false;
    }
    // The draws of the dialog's analysis, which names a temporary.
    if (ProbeNamesTemporary(kind_))
        DrawTemporaryNames(Temporaries::Probe);
    return true;
}

} // namespace zarn::cli
