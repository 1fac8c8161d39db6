/*
 * Holds what a file-to-file step needs around its own work: the progress box, the source and
 * destination, and reports through the host when a file call fails. A step opens both files, reads
 * and writes, then calls Finish, whose result tells whether the destination is complete. A stop
 * request makes reads and writes return false without a report, so false does not mean that the
 * user was told something.
 */
#include "transfer/StepFrame.h"


#include "transfer/MessageBox.h"
#include "transfer/Reports.h"
#include "platform/GrowingFiles.h"
#include "platform/Interrupt.h"

namespace zarn {

StepFrame::StepFrame(StepHost& host, std::uint16_t textId) : host_(host)
{
    if (textId != 0) {
        host_.OpenProgress(textId);
        progressOpen_ = true;
    }
}

StepFrame::~StepFrame()
{
    source_.Close();
    destination_.Close();
    if (progressOpen_)
        host_.CloseProgress();
}

bool StepFrame::Open(const std::string& source, const std::string& destination)
{
    return OpenSource(source) && CreateDestination(destination);
}

bool StepFrame::OpenSource(const std::string& source)
{
    sourceName_ = source;
    source_ = platform::FileHandle::OpenRead(source);
    if (!source_.IsOpen()) {
        host_.ReportOpenReadError(source);
        return false;
    }
    // A temporary read while the step before writes it changes as it is read.
    if (platform::HasLength(source_.Get()) && !platform::IsGrowing(source))
        sourceStamp_ = platform::StampOf(source_.Get());
    return true;
}

bool StepFrame::CreateDestination(const std::string& destination)
{
    destinationName_ = destination;
    destination_ = platform::FileHandle::Create(destination);
    if (!destination_.IsOpen()) {
        host_.ReportCreateError(destination);
        return false;
    }
    return true;
}

std::int64_t StepFrame::SourceSize(std::int64_t from)
{
    // Without a length the size stays -1 and takes the same path as a failed seek. On success the
    // source stands at `from`, yet the result is the size of the whole file: 1000 bytes with
    // `from` 100 give 1000, not 900.
    std::int64_t size = platform::HasLength(source_.Get()) ? source_.SeekEnd() : -1;
    if (size < 0 || source_.Seek(from) < 0) {
        host_.ReportReadError(sourceName_);
        return -1;
    }
    return size;
}

bool StepFrame::ReadChunk(void* buffer, std::size_t count, std::size_t& got)
{
    if (platform::StopRequested())
        return false;
    std::int64_t n = source_.Read(buffer, count);
    // The end of the file counts as a read error too, so callers must ask only while bytes are
    // known to remain.
    if (n <= 0) {
        host_.ReportReadError(sourceName_);
        return false;
    }
    got = static_cast<std::size_t>(n);
    return true;
}

bool StepFrame::ReadExactly(void* buffer, std::size_t count)
{
    auto* p = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    if (platform::StopRequested())
        return false;
    while (done < count) {
        std::int64_t n = source_.Read(p + done, count - done);
        if (n <= 0) {
            host_.ReportReadError(sourceName_);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool StepFrame::Write(const void* buffer, std::size_t count)
{
    if (platform::StopRequested())
        return false;
    if (count == 0 || destination_.Write(buffer, count))
        return true;
    host_.ReportWriteError(destinationName_);
    return false;
}

void StepFrame::AnnounceLength(std::int64_t length) { platform::AnnounceLength(destinationName_, length); }

bool StepFrame::Finish()
{
    // The stamp is compared while the source is still open, and only if one was taken: a source
    // without a length, or one still growing when opened, has none.
    if (sourceStamp_ && !platform::StopRequested()) {
        const std::optional<platform::FileStamp> now = platform::StampOf(source_.Get());
        if (!now || !now->SameData(*sourceStamp_)) {
            host_.MessageBox(FormatText(host_.LoadString(ChangedWhileReadText), sourceName_),
                             host_.LoadString(OperationFailedText), MB_OK | MB_ICONHAND);
            return false;
        }
    }
    source_.Close();
    // Closing can itself fail, and then the step fails even though each write before it succeeded.
    if (!destination_.Close()) {
        host_.ReportWriteError(destinationName_);
        return false;
    }
    return true;
}

} // namespace zarn
