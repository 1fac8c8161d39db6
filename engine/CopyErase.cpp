/*
 * Copies a file through a StepFrame, and erases one by overwriting its bytes with 0xFF before
 * deleting it. A copy succeeds only if the open, the chunk loop and Finish all do. An erase
 * deletes last, after the writes, the sync and the close; a failure in any of these is reported
 * through the host and the file is not deleted.
 */
#include "engine/CopyErase.h"

#include <algorithm>
#include <vector>

#include "engine/Constants.h"
#include "engine/StepFrame.h"
#include "platform/Files.h"

namespace zarn {

bool CopyFile(StepHost& host, const std::string& source, const std::string& destination)
{
    StepFrame frame(host, CopyText);
    if (!frame.Open(source, destination))
        return false;
    std::int64_t size = frame.SourceSize();
    host.SetTotal(size);
    return CopyChunks(frame, size) && frame.Finish();
}

void EraseFile(StepHost& host, const std::string& name)
{
    using platform::FileHandle;
    // A file that cannot be opened for reading, such as a missing one, is skipped without a
    // report.
    if (!FileHandle::OpenRead(name).IsOpen())
        return;
    FileHandle file = FileHandle::OpenReadWrite(name);
    if (!file.IsOpen()) {
        host.ReportOpenEraseError(name);
        return;
    }
    std::int64_t size = std::max<std::int64_t>(file.SeekEnd(), 0);
    file.Seek(0);
    const std::vector<unsigned char> ones(BufferSize, 0xFF);
    for (std::int64_t done = 0; done < size;) {
        auto n = static_cast<std::size_t>(std::min<std::int64_t>(BufferSize, size - done));
        if (!file.Write(ones.data(), n)) {
            host.ReportWriteError(name);
            return;
        }
        done += static_cast<std::int64_t>(n);
    }
    if ((size > 0 && !file.Sync()) || !file.Close()) {
        host.ReportWriteError(name);
        return;
    }
    platform::Files().Delete(name);
}

} // namespace zarn
