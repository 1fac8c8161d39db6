#include "transfer/Uuencode.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/Constants.h"
#include "codec/UuLineCodec.h"
#include "codec/UuText.h"
#include "transfer/BlockWriter.h"
#include "transfer/Coders.h"
#include "transfer/StepFrame.h"
#include "transfer/StepRunner.h"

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

// Source bytes per read: whole lines, up to BufferSize. A piece encodes this many reads at once.
constexpr std::size_t ReadBytes = BlockLines * UuLineBytes;
constexpr std::size_t PieceReads = 32;

// The source in reads of whole lines, each read as many times as it takes;
// a read that gets less than it asked (a failure, or the end of a source
// that shrank) ends the data.
class LineReads final : public stream::PieceSource {
public:
    LineReads(StepFrame& frame, std::int64_t total) : frame_(frame), total_(total) {}
    Failure Start() override { return Failure::None; }
    Failure Fill(stream::Piece& piece) override
    {
        piece.bytes.resize(PieceReads * ReadBytes);
        std::size_t used = 0;
        while (read_ < total_ && piece.parts.size() < PieceReads && piece.ending == Failure::None) {
            auto want = static_cast<std::size_t>(std::min(static_cast<std::int64_t>(ReadBytes), total_ - read_));
            std::size_t got = 0;
            std::int64_t n = 1;
            while (got < want && (n = frame_.Source().Read(piece.bytes.data() + used + got, want - got)) > 0)
                got += static_cast<std::size_t>(n);
            piece.parts.push_back({got, static_cast<std::int64_t>(got)});
            if (got < want)
                piece.ending = Failure::Read;
            used += got;
            read_ += static_cast<std::int64_t>(got);
        }
        piece.bytes.resize(used);
        piece.last = read_ >= total_ || piece.ending != Failure::None;
        return Failure::None;
    }

private:
    StepFrame& frame_;
    std::int64_t total_;
    std::int64_t read_ = 0;
};

// Gathers each piece's lines into blocks as a line at a time would, a block
// written out when the longest line no longer fits, and reports each line's
// source bytes done. Lines read before a failed read (or the end of a source
// that shrank) are kept, and the failure reported once they are written.
class LineBlocks final : public stream::PieceSink {
public:
    LineBlocks(StepRunner& runner, BlockWriter& out) : runner_(runner), out_(out) {}
    Failure WriteFront(std::span<const unsigned char>) override { return Failure::None; }
    Failure Write(stream::Piece& piece) override
    {
        const bool written = WriteLines(piece);
        runner_.Host().Publish();
        if (!written)
            return Failure::Shown;
        if (piece.ending == Failure::None)
            return Failure::None;
        if (out_.Flush())
            runner_.Host().ReportReadError(runner_.Frame().SourceName());
        return Failure::Shown;
    }

private:
    bool WriteLines(const stream::Piece& piece)
    {
        const std::span<const unsigned char> text = piece.Data();
        std::int64_t pieceBytes = 0;
        for (const stream::Piece::Part& part : piece.parts)
            pieceBytes += part.advance;
        const auto lines = static_cast<std::size_t>((pieceBytes + UuLineBytes - 1) / UuLineBytes);
        const std::int64_t end = done_ + pieceBytes;
        for (std::size_t line = 0; line < lines;) {
            const std::size_t fit = std::min(out_.Room() / UuMaxLineText, lines - line);
            if (fit == 0) {
                if (!out_.Flush())
                    return false;
                continue;
            }
            const std::size_t from = line * UuMaxLineText;
            const std::size_t to = line + fit == lines ? text.size() : (line + fit) * UuMaxLineText;
            unsigned char* room = out_.Reserve(to - from);
            if (!room)
                return false;
            std::memcpy(room, text.data() + from, to - from);
            out_.Commit(to - from);
            for (std::size_t i = 0; i < fit; ++i) {
                done_ = std::min(done_ + static_cast<std::int64_t>(UuLineBytes), end);
                runner_.Host().SetPosition(done_);
            }
            line += fit;
        }
        return true;
    }

    StepRunner& runner_;
    BlockWriter& out_;
    std::int64_t done_ = 0;
};

// Writes the decoded lines as a line at a time would, the block written out
// once a line's room no longer fits; in full mode, opens the progress box at
// the begin line and shows the text done after each data line. What was
// decoded before a failed read still reaches the destination.
class DecodedLines final : public stream::PieceSink {
public:
    DecodedLines(StepFrame& frame, BlockWriter& out, std::int64_t size, bool fullMode)
        : frame_(frame), out_(out), size_(size), fullMode_(fullMode)
    {
    }
    Failure WriteFront(std::span<const unsigned char>) override { return Failure::None; }
    Failure Write(stream::Piece& piece) override
    {
        const unsigned char* bytes = piece.bytes.data();
        for (const stream::Piece::Part& part : piece.parts) {
            done_ += part.advance;
            if (part.size == 0 && fullMode_) {  // the begin line
                frame_.Host().OpenProgress(UuDecodeText);
                frame_.Host().SetTotal(size_);
            } else if (part.size > 0) {
                unsigned char* room = out_.Reserve(UuDecodeReach);
                if (!room)
                    return Failure::Shown;
                std::memcpy(room, bytes, part.size);
                out_.Commit(part.size);
                bytes += part.size;
                if (fullMode_)
                    frame_.Host().SetPosition(std::min(done_, size_));
            }
        }
        if (piece.ending != Failure::Read)
            return piece.ending;
        if (out_.Flush())
            frame_.Host().ReportReadError(frame_.SourceName());
        return Failure::Shown;
    }

private:
    StepFrame& frame_;
    BlockWriter& out_;
    std::int64_t size_;
    bool fullMode_;
    std::int64_t done_ = 0;
};

// UuDecodeFile but the closing of the progress box.
int DecodeText(StepHost& host, const std::string& source, const std::string& destination, std::string& nameOut,
               bool fullMode)
{
    constexpr int Shown = -3;
    StepFrame frame(host, 0);
    if (!frame.Open(source, destination))
        return Shown;
    // Only the progress needs the length; a probe reads just the start.
    const std::int64_t size = fullMode ? frame.SourceSize() : 0;
    if (size < 0)
        return Shown;
    stream::UuDecodeCoder text(stream::UuDecodeCoder::PartPerLine, fullMode ? SIZE_MAX : HeaderSize);
    stream::Coder* coders[] = {&text};
    BlockWriter out(frame);
    stream::TextPieces reads(text, BufferSize, [&frame](void* b, std::size_t n) { return frame.Source().Read(b, n); });
    DecodedLines lines(frame, out, size, fullMode);
    // Each read follows from the lines before it: one piece at a time, all on this thread.
    const Failure failure = stream::RunCoders(reads, coders, {}, lines, 1, [] {});
    if (text.Begun())
        nameOut = text.Name();
    if (failure != Failure::None && failure != Failure::DamagedUuencode)
        return Shown;
    const int result = text.Ending() == UuTextDecoder::Line::End       ? 0
                       : text.Ending() == UuTextDecoder::Line::Damaged ? -2
                                                                        : -1;
    return out.Flush() && frame.Finish() ? result : Shown;
}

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
    stream::UuEncodeCoder lines(UuBeginLine(name), "");
    stream::Coder* coders[] = {&lines};
    std::vector<unsigned char> front;
    if (stream::BeginCoders(coders, front) != Failure::None ||
        !out.Append({reinterpret_cast<const char*>(front.data()), front.size()}))
        return false;
    const std::string endLines = UuEndLines(host);
    // Lines of UuLineBytes and a shorter last one: a length, 4 characters for 3 bytes, CR LF.
    const std::int64_t rest = total % static_cast<std::int64_t>(UuLineBytes);
    frame.AnnounceLength(static_cast<std::int64_t>(front.size() + endLines.size()) +
                         total / static_cast<std::int64_t>(UuLineBytes) * static_cast<std::int64_t>(UuMaxLineText) +
                         (rest > 0 ? 1 + (rest * 4 + 2) / 3 + 2 : 0));
    LineReads reads(frame, total);
    LineBlocks blocks(runner, out);
    return runner.RunCoders(reads, coders, blocks) == Failure::None && out.Append(endLines) && out.Flush() &&
           frame.Finish();
}

int UuDecodeFile(StepHost& host, const std::string& source, const std::string& destination, std::string& nameOut,
                 bool fullMode)
{
    const int result = DecodeText(host, source, destination, nameOut, fullMode);
    if (fullMode)
        host.CloseProgress();
    return result;
}

} // namespace zarn
