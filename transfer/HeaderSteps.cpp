/*
 * Reads a header on its own, and rewrites a file with one added or removed. Both rewriting steps
 * open the files, announce the output length, copy the rest in chunks and finish; a stage that
 * fails returns false before Finish is reached.
 */
#include "transfer/HeaderSteps.h"

#include <algorithm>

#include "transfer/StepFrame.h"
#include "transfer/StepRunner.h"
#include "platform/Files.h"

namespace zarn {

int ReadHeader(StepHost& host, const std::string& name, ZarnHeader& header)
{
    platform::FileHandle file = platform::FileHandle::OpenRead(name);
    if (!file.IsOpen()) {
        host.ReportOpenReadError(name);
        return -2;
    }
    std::int64_t n = file.Read(&header, HeaderSize);
    if (n < 0) {
        host.ReportReadError(name);
        return -2;
    }
    file.Close();
    // The length is tested first, because after a short read the magic may not have been filled
    // from the file.
    if (n < static_cast<std::int64_t>(HeaderSize) || header.Magic != HeaderMagic)
        return -1;
    header = PlainForm(header);
    return 0;
}

bool AddHeader(StepHost& host, const std::string& source, const std::string& destination,
               const ZarnHeader& header)
{
    StepRunner runner(host, AddHeaderText);
    StepFrame& frame = runner.Frame();
    std::int64_t size = runner.Open(source, destination);
    if (size < 0)
        return false;
    host.SetTotal(size);
    frame.AnnounceLength(static_cast<std::int64_t>(HeaderSize) + size);
    return frame.Write(&header, HeaderSize) && CopyChunks(runner, size) && frame.Finish();
}

bool StripHeader(StepHost& host, const std::string& source, const std::string& destination)
{
    StepRunner runner(host, StripHeaderText);
    StepFrame& frame = runner.Frame();
    if (!frame.Open(source, destination))
        return false;
    std::int64_t whole = frame.SourceSize(HeaderSize);
    if (whole < 0)
        return false;
    // The clamp keeps short sources from giving a negative length: 200 bytes leave 56, while 100
    // bytes give 0 instead of -44.
    std::int64_t size = std::max<std::int64_t>(whole - static_cast<std::int64_t>(HeaderSize), 0);
    host.SetTotal(size);
    frame.AnnounceLength(size);
    return CopyChunks(runner, size) && frame.Finish();
}

} // namespace zarn
