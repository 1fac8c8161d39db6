#include "transfer/SourceAnalysis.h"

#include <cstring>

#include "transfer/UuTextReader.h"
#include "platform/Files.h"

namespace zarn::stream {
namespace {

// Reads until `count` bytes or the end; the count read, or -1.
template <class Reader>
std::int64_t ReadUpTo(Reader&& read, unsigned char* buffer, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        std::int64_t n = read(buffer + done, count - done);
        if (n < 0)
            return n;
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

bool TakeHeader(const unsigned char* bytes, std::int64_t count, ZarnHeader& header)
{
    if (count < static_cast<std::int64_t>(HeaderSize))
        return false;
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
bool HeaderBehindLeadingBytes(const unsigned char* bytes, std::int64_t count)
{
    const std::size_t n = static_cast<std::size_t>(count);
    for (std::size_t at = 1; at <= HeaderSize && at + sizeof HeaderStart <= n; ++at)
        if (std::memcmp(bytes + at, HeaderStart, sizeof HeaderStart) == 0)
            return true;
    return false;
}

} // namespace

bool ProbeStream(ReplayInput& input, SourceAnalysis& kind)
{
    kind = {};
    unsigned char first[HeaderSize];
    std::int64_t n = ReadUpTo([&](unsigned char* b, std::size_t c) { return input.Read(b, c); }, first, HeaderSize);
    if (n < 0)
        return false;
    kind.hasHeader = TakeHeader(first, n, kind.header);
    if (!kind.hasHeader) {
        input.Rewind();
        UuTextReader text(input, ProbeLimit);
        switch (text.ReadBeginLine(kind.beginLineName)) {
        case UuTextReader::Start::ReadFailed:
            return false;
        case UuTextReader::Start::NotUuencoded:
            kind.beginLineName.clear();
            break;
        case UuTextReader::Start::Begun: {
            unsigned char decoded[HeaderSize + sizeof HeaderStart];
            n = ReadUpTo([&](unsigned char* b, std::size_t c) { return text.Read(b, c); }, decoded,
                         HeaderSize + sizeof HeaderStart);
            if (n == -1)
                return false;
            kind.hasHeader = n >= 0 && TakeHeader(decoded, n, kind.header);
            kind.damaged = n == -2 || (!kind.hasHeader && HeaderBehindLeadingBytes(decoded, n));
            kind.uuencoded = !kind.damaged;
            break;
        }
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
        analysis = {};
        analysis.unreadable = true;
        host.ReportReadError(path);
        return false;
    }
    return true;
}

} // namespace zarn
