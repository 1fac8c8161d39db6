#include "transfer/CopyErase.h"

#include <algorithm>
#include <vector>

#include "codec/Constants.h"
#include "transfer/NewDestination.h"
#include "transfer/MessageBox.h"
#include "transfer/Reports.h"
#include "transfer/StepFrame.h"
#include "transfer/StepRunner.h"
#include "platform/Files.h"
#include "platform/GrowingFiles.h"
#include "platform/Interrupt.h"
#include "platform/SealedTemporaries.h"

namespace zarn {
namespace {

constexpr std::int64_t WriteBehindBytes = 32 << 20;

void ReportOtherLinks(StepHost& host, const std::string& name, std::int64_t others)
{
    // The count goes in first, so that a "%u" in the name stays as it is.
    std::string format = host.LoadString(OtherLinksText);
    auto at = format.find("%u");
    if (at != std::string::npos)
        format.replace(at, 2, std::to_string(others));
    host.MessageBox(FormatText(format, name), host.LoadString(OperationFailedText), MB_OK | MB_ICONHAND);
}

// Without the run's key a sealed temporary holds nothing readable: once a
// signal ends the run it goes at once, however far its overwrite came.
bool GoneAtOnce(bool sealed, const std::string& name)
{
    return sealed && platform::StopBySignal() && platform::Files().Delete(name);
}

} // namespace

bool CopyFile(StepHost& host, const std::string& source, const std::string& destination)
{
    StepRunner runner(host, CopyText);
    std::int64_t size = runner.Open(source, destination);
    if (size < 0)
        return false;
    host.SetTotal(size);
    return CopyChunks(runner, size) && runner.Frame().Finish();
}

bool WriteDestination(StepHost& host, const std::string& source, const std::string& destination, bool overwrite,
                      const platform::FileAttributes& attributes, const std::function<bool()>& beforeCommit)
{
    StepRunner runner(host, CopyText);
    StepFrame& frame = runner.Frame();
    if (!frame.OpenSource(source))
        return false;
    // Its writes run in the copy's write stage, so it reports through the runner.
    NewDestination out(runner.Host(), destination, overwrite);
    if (!out.Open())
        return false;
    const FileSink::WriteBytes write = [&out](const void* bytes, std::size_t n) { return out.Write(bytes, n); };
    if (platform::IsGrowing(source) && platform::KnownLength(source) < 0) {
        // The step writing the source has not told its length: copied as it comes.
        host.SetTotalLater([source] { return platform::FinalLength(source); });
        if (!CopyChunks(runner, [&source] { return platform::KnownLength(source); }, write))
            return false;
    } else {
        std::int64_t size = frame.SourceSize();
        if (size < 0)
            return false;
        host.SetTotal(size);
        if (!CopyChunks(runner, size, write))
            return false;
    }
    return frame.Finish() && (!beforeCommit || beforeCommit()) && out.Commit(attributes);
}

bool EraseFile(StepHost& host, const std::string& name) { return EraseFile(host, name, nullptr); }

bool EraseFile(StepHost& host, const std::string& name, const EraseProgress& progress)
{
    using platform::FileHandle;
    if (GoneAtOnce(platform::IsSealedTemporary(name), name))
        return true;
    if (!FileHandle::OpenRead(name).IsOpen()) {
        // Nothing there is nothing to erase; a file nobody may read is reported.
        if (!platform::EntryExists(name))
            return true;
        host.ReportOpenEraseError(name);
        return false;
    }
    FileHandle file = FileHandle::OpenReadWrite(name);
    if (!file.IsOpen()) {
        host.ReportOpenEraseError(name);
        return false;
    }
    return EraseOpenFile(host, name, std::move(file), progress);
}

bool EraseOpenFile(StepHost& host, const std::string& name, platform::FileHandle file, const EraseProgress& progress)
{
    if (std::int64_t links = platform::LinkCount(file.Get()); links > 1) {
        ReportOtherLinks(host, name, links - 1);
        return false;
    }
    const bool sealed = platform::IsSealedTemporary(name);
    std::int64_t size = std::max<std::int64_t>(file.SeekEnd(), 0);
    file.Seek(0);
    const std::vector<unsigned char> ones(BufferSize, 0xFF);
    std::int64_t writtenBack = 0;
    for (std::int64_t done = 0; done < size;) {
        if (GoneAtOnce(sealed, name))
            return true;
        auto n = static_cast<std::size_t>(std::min<std::int64_t>(BufferSize, size - done));
        if (!file.Write(ones.data(), n)) {
            host.ReportWriteError(name);
            return false;
        }
        done += static_cast<std::int64_t>(n);
        // A large file goes to storage piece by piece, so the progress is the storage's.
        if (done - writtenBack >= WriteBehindBytes) {
            platform::WriteBehindPaced(file.Get(), writtenBack, WriteBehindBytes);
            writtenBack += WriteBehindBytes;
        }
        if (progress)
            progress(done, size);
    }
    if ((size > 0 && !file.Sync()) || !file.Close()) {
        host.ReportWriteError(name);
        return false;
    }
    platform::Files().Delete(name);
    return true;
}

} // namespace zarn
