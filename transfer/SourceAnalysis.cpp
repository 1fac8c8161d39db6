/*
 * Tells what a source is from its first bytes: it looks for a header in the raw bytes and, failing
 * that, for a uuencoded text with a header at the start of its decoded data. The probe needs a
 * replayable input, so that the second look starts at the same byte as the first and the transfer
 * can read it all again. AnalyseFile adds opening the file and reporting failures.
 */
#include "transfer/SourceAnalysis.h"

#include <cstring>

#include "transfer/SourceBytes.h"
#include "platform/Files.h"

namespace zarn::stream {
namespace {

bool TakeHeader(const unsigned char* bytes, std::size_t count, ZarnHeader& header)
{
    if (count < HeaderSize)
        return false;
    // The copy comes before the magic is compared, so after a false return `header` may hold
    // arbitrary source bytes; only hasHeader makes it valid.
    std::memcpy(&header, bytes, HeaderSize);
    if (header.Magic != HeaderMagic)
        return false;
    header = PlainForm(header);
    return true;
}

// The start of a header as every writer makes it: the magic, Reserved1 0 and
// FormatId 1.
constexpr unsigned char HeaderStart[] = {'Z', 'A', 'R', 'N', 0, CurrentFormatId};

// A header that starts a few bytes into decoded data, up to HeaderSize bytes
// in: bytes came out of lines that are not the file's (a wrapped begin line).
bool HeaderBehindLeadingBytes(const unsigned char* bytes, std::size_t count)
{
    // Offset 0 is left to TakeHeader. The caller decodes HeaderSize + 6 bytes, so at the largest
    // offset, HeaderSize, the six bytes compared end exactly at the buffer's end.
    for (std::size_t at = 1; at <= HeaderSize && at + sizeof HeaderStart <= count; ++at)
        if (std::memcmp(bytes + at, HeaderStart, sizeof HeaderStart) == 0)
            return true;
    return false;
}

} // namespace

bool ProbeStream(ReplayInput& input, SourceAnalysis& kind)
{
    kind = {};
    unsigned char first[HeaderSize];
    std::size_t got = 0;
    if (SourceBytes(input, false).Fill(first, HeaderSize, got) != Failure::None)
        return false;
    kind.hasHeader = TakeHeader(first, got, kind.header);
    if (!kind.hasHeader) {
        input.Rewind();
        SourceBytes text(input, true);
        const Failure start = text.Start();
        // Any other fault only means that no begin line was found: the source is then plain data,
        // and the probe still succeeds.
        if (start == Failure::Read)
            return false;
        if (start == Failure::None) {
            kind.beginLineName = text.Name();
            unsigned char decoded[HeaderSize + sizeof HeaderStart];
            const Failure fill = text.Fill(decoded, sizeof decoded, got);
            if (fill == Failure::Read)
                return false;
            kind.hasHeader = fill == Failure::None && TakeHeader(decoded, got, kind.header);
            kind.damaged = fill != Failure::None || (!kind.hasHeader && HeaderBehindLeadingBytes(decoded, got));
            kind.uuencoded = !kind.damaged;
        }
    }
    input.Replay();
    return true;
}

} // namespace zarn::stream

namespace zarn {

bool AnalyseFile(StepHost& host, const std::string& path, SourceAnalysis& analysis)
{
    analysis = {};
    platform::FileHandle file = platform::FileHandle::OpenRead(path);
    if (!file.IsOpen()) {
        host.ReportOpenReadError(path);
        analysis.unreadable = true;
        return false;
    }
    stream::HandleInput bytes(file.Get(), path);
    stream::ReplayInput input(bytes);
    if (!stream::ProbeStream(input, analysis)) {
        // Drops whatever the probe had set before the read failed.
        analysis = {};
        analysis.unreadable = true;
        host.ReportReadError(path);
        return false;
    }
    return true;
}

} // namespace zarn
