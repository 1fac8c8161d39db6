#include "transfer/Uuencode.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "transfer/BlockWriter.h"
#include "codec/Constants.h"
#include "transfer/StepFrame.h"
#include "transfer/TextLineReader.h"
#include "codec/UuLineCodec.h"
#include "codec/UuText.h"

namespace zarn {
namespace {

// Text layout, every line ended by CR LF (data lines: see UuLineCodec.h):
//   begin 644 <name>
//   <data line>                    one per 45 bytes, the last one shorter
//   `                              the terminator, a line of length 0
//   end
//   <string 2013> 2.00
constexpr std::uint16_t SignatureText = 2013;  // "encoded by ZARN"
constexpr std::size_t BlockLines = BufferSize / UuLineBytes;
static_assert(1 + UuDecodeReach <= LineWindow, "a data line is decoded within the line buffer");

// Encodes `count` bytes of `block` as data lines; the last may be short.
bool EncodeLines(StepHost& host, BlockWriter& out, const unsigned char* block, std::size_t count, std::int64_t& done)
{
    for (std::size_t i = 0; i < count; i += UuLineBytes) {
        std::size_t n = std::min(UuLineBytes, count - i);
        std::array<unsigned char, UuLineBytes + 3> tail {};
        const unsigned char* bytes = block + i;
        if (n < UuLineBytes) {
            std::memcpy(tail.data(), bytes, n);
            bytes = tail.data();
        }
        unsigned char* line = out.Reserve(UuMaxLineText);
        if (!line)
            return false;
        out.Commit(EncodeUuLine(bytes, n, line));
        done += static_cast<std::int64_t>(n);
        host.SetPosition(done);
    }
    return true;
}

class Decoder {
public:
    Decoder(StepHost& host, bool fullMode) : host_(host), fullMode_(fullMode), frame_(host, 0), out_(frame_) {}

    int Run(const std::string& source, const std::string& destination, std::string& nameOut)
    {
        if (!frame_.Open(source, destination))
            return Reported;
        // Only the progress needs the length; a probe reads just the start.
        std::int64_t size = fullMode_ ? frame_.SourceSize() : 0;
        if (size < 0)
            return Reported;
        TextLineReader reader(frame_.Source());
        TextLine line;
        const UuBeginSearch search;
        for (bool begun = false; !begun;) {
            if (reader.Position() >= BeginLineReach)
                return Finish(-1);
            if (reader.ReadTextLine(line) < 0)
                return ReadFailed();
            switch (search.Take(line, nameOut)) {
            case UuBeginSearch::Line::Passed: break;
            case UuBeginSearch::Line::NotUuencoded: return Finish(-1);
            case UuBeginSearch::Line::Begun: begun = true; break;
            }
        }
        if (fullMode_) {
            host_.OpenProgress(UuDecodeText);
            host_.SetTotal(size);
        }
        UuBodyDecoder body;
        std::int64_t written = 0;
        for (;;) {
            if (reader.ReadTextLine(line) < 0)
                return ReadFailed();
            switch (body.Take(line)) {
            case UuBodyDecoder::Line::Terminator: continue;
            case UuBodyDecoder::Line::End: return Finish(0);
            case UuBodyDecoder::Line::Damaged: return Finish(-2);
            case UuBodyDecoder::Line::Data: break;
            }
            unsigned char* bytes = out_.Reserve(UuDecodeReach);
            if (!bytes)
                return Reported;
            body.Decode(line, bytes);
            out_.Commit(body.Count());
            written += static_cast<std::int64_t>(body.Count());
            if (fullMode_)
                host_.SetPosition(std::min(reader.Position(), size));
            else if (written >= static_cast<std::int64_t>(HeaderSize))
                return Finish(0);
        }
    }

private:
    static constexpr int Reported = -3;

    // What was decoded before the failed read still reaches the destination.
    int ReadFailed()
    {
        if (out_.Flush())
            host_.ReportReadError(frame_.SourceName());
        return Reported;
    }
    int Finish(int result) { return out_.Flush() && frame_.Finish() ? result : Reported; }

    StepHost& host_;
    bool fullMode_;
    StepFrame frame_;
    BlockWriter out_;
};

} // namespace

std::string UuEndLines(StepHost& host) { return UuEndLines(host.LoadString(SignatureText)); }

bool UuEncodeFile(StepHost& host, const std::string& source, const std::string& destination, const std::string& name)
{
    StepFrame frame(host, UuEncodeText);
    if (!frame.Open(source, destination))
        return false;
    std::int64_t total = frame.SourceSize();
    if (total < 0)
        return false;
    host.SetTotal(total);
    BlockWriter out(frame);
    if (!out.Append(UuBeginLine(name)))
        return false;
    std::vector<unsigned char> block(BlockLines * UuLineBytes);
    std::int64_t done = 0;
    while (done < total) {
        auto want = static_cast<std::size_t>(std::min(static_cast<std::int64_t>(block.size()), total - done));
        std::size_t got = 0;
        std::int64_t n = 1;
        while (got < want && (n = frame.Source().Read(block.data() + got, want - got)) > 0)
            got += static_cast<std::size_t>(n);
        // Lines read before a failed read (or the end of a source that shrank) are kept.
        if (!EncodeLines(host, out, block.data(), got, done))
            return false;
        if (got < want) {
            if (out.Flush())
                host.ReportReadError(source);
            return false;
        }
    }
    return out.Append(UuEndLines(host)) && out.Flush() && frame.Finish();
}

int UuDecodeFile(StepHost& host, const std::string& source, const std::string& destination, std::string& nameOut,
                 bool fullMode)
{
    int result = Decoder(host, fullMode).Run(source, destination, nameOut);
    if (fullMode)
        host.CloseProgress();
    return result;
}

} // namespace zarn
