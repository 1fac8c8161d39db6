#include "transfer/Uuencode.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "transfer/BlockWriter.h"
#include "codec/Constants.h"
#include "transfer/StepFrame.h"
#include "transfer/StepRunner.h"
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

// Source bytes per read: whole lines, up to BufferSize. A job encodes this many reads at once.
constexpr std::size_t ReadBytes = BlockLines * UuLineBytes;
constexpr std::size_t JobReads = 32;

struct LinesJob : stream::JobBase {
    std::vector<unsigned char> bytes;  // a ReadBytes slot for each read
    std::vector<std::size_t> sizes;    // bytes each read got
    std::vector<unsigned char> text;   // the lines, UuMaxLineText each but the last
    std::size_t lines = 0;
    std::size_t textSize = 0;
    bool short_ = false;               // the last read got less than it asked for

    unsigned char* At(std::size_t k) { return bytes.data() + k * ReadBytes; }
};

// Encodes the job's bytes as data lines. Every read but the last is of whole
// lines, so only the job's last line may be short.
bool EncodeLines(LinesJob& job)
{
    job.text.resize(JobReads * BlockLines * UuMaxLineText);
    unsigned char* line = job.text.data();
    job.lines = 0;
    for (std::size_t k = 0; k < job.sizes.size(); ++k) {
        const unsigned char* block = job.At(k);
        for (std::size_t i = 0; i < job.sizes[k]; i += UuLineBytes, ++job.lines) {
            std::size_t n = std::min(UuLineBytes, job.sizes[k] - i);
            std::array<unsigned char, UuLineBytes + 3> tail {};
            const unsigned char* bytes = block + i;
            if (n < UuLineBytes) {
                std::memcpy(tail.data(), bytes, n);
                bytes = tail.data();
            }
            line += EncodeUuLine(bytes, n, line);
        }
    }
    job.textSize = static_cast<std::size_t>(line - job.text.data());
    return true;
}

// Gathers the job's lines into blocks as a line at a time would, a block
// written out when the longest line no longer fits, and reports each line's
// source bytes done.
bool WriteLines(StepHost& host, BlockWriter& out, const LinesJob& job, std::int64_t& done)
{
    std::int64_t jobBytes = 0;
    for (std::size_t size : job.sizes)
        jobBytes += static_cast<std::int64_t>(size);
    const std::int64_t end = done + jobBytes;
    for (std::size_t line = 0; line < job.lines;) {
        const std::size_t fit = std::min(out.Room() / UuMaxLineText, job.lines - line);
        if (fit == 0) {
            if (!out.Flush())
                return false;
            continue;
        }
        const std::size_t from = line * UuMaxLineText;
        const std::size_t to = line + fit == job.lines ? job.textSize : (line + fit) * UuMaxLineText;
        unsigned char* room = out.Reserve(to - from);
        if (!room)
            return false;
        std::memcpy(room, job.text.data() + from, to - from);
        out.Commit(to - from);
        for (std::size_t i = 0; i < fit; ++i) {
            done = std::min(done + static_cast<std::int64_t>(UuLineBytes), end);
            host.SetPosition(done);
        }
        line += fit;
    }
    return true;
}

class Decoder {
public:
    Decoder(StepHost& host, bool fullMode) : host_(host), fullMode_(fullMode), frame_(host, 0), out_(frame_) {}

    int Run(const std::string& source, const std::string& destination, std::string& nameOut)
    {
        if (!frame_.Open(source, destination))
            return Shown;
        // Only the progress needs the length; a probe reads just the start.
        std::int64_t size = fullMode_ ? frame_.SourceSize() : 0;
        if (size < 0)
            return Shown;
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
                return Shown;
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
    static constexpr int Shown = -3;

    // What was decoded before the failed read still reaches the destination.
    int ReadFailed()
    {
        if (out_.Flush())
            host_.ReportReadError(frame_.SourceName());
        return Shown;
    }
    int Finish(int result) { return out_.Flush() && frame_.Finish() ? result : Shown; }

    StepHost& host_;
    bool fullMode_;
    StepFrame frame_;
    BlockWriter out_;
};

} // namespace

std::string UuEndLines(StepHost& host) { return UuEndLines(host.LoadString(SignatureText)); }

bool UuEncodeFile(StepHost& host, const std::string& source, const std::string& destination, const std::string& name)
{
    StepRunner runner(host, UuEncodeText);
    StepFrame& frame = runner.Frame();
    std::int64_t total = runner.Open(source, destination);
    if (total < 0)
        return false;
    host.SetTotal(total);
    BlockWriter out(frame);
    if (!out.Append(UuBeginLine(name)))
        return false;
    const std::string endLines = UuEndLines(host);
    std::int64_t read = 0;
    std::int64_t done = 0;
    auto readBlocks = [&](LinesJob& job) {
        job.bytes.resize(JobReads * ReadBytes);
        job.sizes.clear();
        job.short_ = false;
        while (read < total && job.sizes.size() < JobReads && !job.short_) {
            unsigned char* block = job.At(job.sizes.size());
            auto want = static_cast<std::size_t>(std::min(static_cast<std::int64_t>(ReadBytes), total - read));
            std::size_t got = 0;
            std::int64_t n = 1;
            while (got < want && (n = frame.Source().Read(block + got, want - got)) > 0)
                got += static_cast<std::size_t>(n);
            job.sizes.push_back(got);
            job.short_ = got < want;
            read += static_cast<std::int64_t>(got);
        }
        job.last = read >= total || job.short_;
        return true;
    };
    auto write = [&](LinesJob& job) {
        // Lines read before a failed read (or the end of a source that shrank) are kept.
        if (!WriteLines(runner.Host(), out, job, done))
            return false;
        if (job.short_) {
            if (out.Flush())
                runner.Host().ReportReadError(source);
            return false;
        }
        return true;
    };
    return runner.Run<LinesJob>(readBlocks, EncodeLines, write) && out.Append(endLines) && out.Flush() &&
           frame.Finish();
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
