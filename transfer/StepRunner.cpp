/*
 * Runs a step's pieces through the engine while the host still sees its calls in order. FilePieces
 * or RecordFilePieces read the source, RunCoders passes the pieces through the coders, and
 * FileSink writes them and moves the position. HeldHost stands between these stages and the real
 * host: positions gather in `turn_`, Publish queues them, and Release plays the queue back. A
 * failed read travels inside its piece, so it is reported only after the bytes before it are
 * written.
 */
#include "transfer/StepRunner.h"

#include <algorithm>
#include <atomic>

#include "codec/Constants.h"
#include "codec/Records.h"
#include "transfer/Failure.h"
#include "platform/Interrupt.h"
#include "transfer/StreamRun.h"

namespace zarn {
namespace {
std::atomic<unsigned> Threads {0};
// Being per thread, it lets steps that run side by side use different counts; 0 falls back to
// `Threads`.
thread_local unsigned ThreadsHere = 0;

// Reads of BufferSize a copy's job holds.
constexpr std::size_t CopyJobChunks = 32;

} // namespace

void SetStepThreads(unsigned threads) { Threads = threads; }
void SetStepThreadsHere(unsigned threads) { ThreadsHere = threads; }
// The calling thread's own count wins and is returned as it is. Otherwise 0 takes ThreadCount(0)
// up to 16, so 24 becomes 16 and 8 stays 8; a count set explicitly is not capped here.
unsigned StepThreads()
{
    if (ThreadsHere != 0)
        return ThreadsHere;
    const unsigned threads = Threads;
    return threads == 0 ? std::min(stream::ThreadCount(0), DefaultStepThreads) : stream::ThreadCount(threads);
}

void HeldHost::Hold()
{
    std::lock_guard lock(mutex_);
    held_ = turnHeld_ = true;
}

void HeldHost::Publish()
{
    if (turn_.empty())
        return;
    std::lock_guard lock(mutex_);
    positions_.insert(positions_.end(), turn_.begin(), turn_.end());
    turn_.clear();
}

void HeldHost::Release()
{
    std::vector<std::int64_t> positions;
    std::vector<std::pair<std::size_t, std::function<void(StepHost&)>>> calls;
    {
        // Both lists leave together, because the counts in `calls_` refer to the positions queued
        // with them. The target is called after the lock is let go, so a modal box does not block
        // a stage that is publishing.
        std::lock_guard lock(mutex_);
        positions.swap(positions_);
        calls.swap(calls_);
    }
    std::size_t done = 0;
    // With positions 10, 20, 30 and a report kept with count 2, the target gets 10, 20, the
    // report, then 30 from the last loop.
    for (auto& [before, call] : calls) {
        for (; done < before; ++done)
            target_.SetPosition(positions[done]);
        call(target_);
    }
    for (; done < positions.size(); ++done)
        target_.SetPosition(positions[done]);
}

void HeldHost::Stop()
{
    // The rest of the turn is published first, or Release would miss it. The flags drop only after
    // the replay, so calls pass straight on only behind the kept ones.
    Publish();
    Release();
    std::lock_guard lock(mutex_);
    held_ = turnHeld_ = false;
}

void HeldHost::Later(std::function<void(StepHost&)> call)
{
    // Positions set earlier in this turn must be queued first, so that `positions_.size()` counts
    // them as coming before this call.
    Publish();
    {
        std::lock_guard lock(mutex_);
        if (held_) {
            calls_.emplace_back(positions_.size(), std::move(call));
            return;
        }
    }
    call(target_);
}

void HeldHost::SetPosition(std::int64_t amount)
{
    if (!turnHeld_) {
        target_.SetPosition(amount);
        return;
    }
    turn_.push_back(amount);
    // A long turn shows its progress before it ends.
    if (turn_.size() >= 4096)
        Publish();
}

void HeldHost::OpenProgress(std::uint16_t id) { Later([id](StepHost& h) { h.OpenProgress(id); }); }
void HeldHost::CloseProgress() { Later([](StepHost& h) { h.CloseProgress(); }); }
void HeldHost::SetTotal(std::int64_t amount) { Later([amount](StepHost& h) { h.SetTotal(amount); }); }
void HeldHost::ReportOpenReadError(const std::string& name)
{
    // The name is captured by value, since the caller's string may be gone when Release makes the
    // call.
    Later([name](StepHost& h) { h.ReportOpenReadError(name); });
}
void HeldHost::ReportCreateError(const std::string& name)
{
    Later([name](StepHost& h) { h.ReportCreateError(name); });
}
void HeldHost::ReportOpenEraseError(const std::string& name)
{
    Later([name](StepHost& h) { h.ReportOpenEraseError(name); });
}
void HeldHost::ReportReadError(const std::string& name) { Later([name](StepHost& h) { h.ReportReadError(name); }); }
void HeldHost::ReportWriteError(const std::string& name) { Later([name](StepHost& h) { h.ReportWriteError(name); }); }

int HeldHost::MessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
    Publish();
    {
        std::lock_guard lock(mutex_);
        if (held_) {
            calls_.emplace_back(positions_.size(),
                                [text, caption, flags](StepHost& h) { (void)h.MessageBox(text, caption, flags); });
            return 0;
        }
    }
    return target_.MessageBox(text, caption, flags);
}

// Loops because one read may give less than asked. The end of the file counts as Failed, just like
// an error, and a stop is looked for only once, before the first read.
StepRunner::Read StepRunner::ReadExactly(void* buffer, std::size_t count)
{
    if (platform::StopRequested())
        return Read::Stopped;
    auto* p = static_cast<unsigned char*>(buffer);
    for (std::size_t done = 0; done < count;) {
        const std::int64_t n = frame_.Source().Read(p + done, count - done);
        if (n <= 0)
            return Read::Failed;
        done += static_cast<std::size_t>(n);
    }
    return Read::Done;
}

StepRunner::Read StepRunner::ReadChunk(void* buffer, std::size_t count, std::size_t& got)
{
    if (platform::StopRequested())
        return Read::Stopped;
    const std::int64_t n = frame_.Source().Read(buffer, count);
    if (n <= 0)
        return Read::Failed;
    got = static_cast<std::size_t>(n);
    return Read::Done;
}

// StepThreads is asked on the calling thread, so a count from SetStepThreadsHere applies. Stop
// then makes the calls left after the engine's last Release.
Failure StepRunner::RunCoders(stream::PieceSource& source, std::span<stream::Coder* const> coders,
                              stream::PieceSink& sink, std::span<const unsigned char> front)
{
    held_.Hold();
    // A step's pieces are big: no more than the threads plus 2 of them.
    const Failure failure =
        stream::RunCoders(source, coders, front, sink, StepThreads(), [this] { held_.Release(); }, 0);
    held_.Stop();
    return failure;
}

namespace {

Failure EndOf(StepRunner::Read read)
{
    switch (read) {
    case StepRunner::Read::Done: return Failure::None;
    case StepRunner::Read::Failed: return Failure::Read;
    case StepRunner::Read::Stopped: break;
    }
    return Failure::Interrupted;
}

} // namespace

// A known total of 100 bytes with a `readSize_` of 40 gives reads of 40, 40 and 20, as long as
// each read is filled.
Failure FilePieces::Fill(stream::Piece& piece)
{
    piece.bytes.resize(reads_ * readSize_);
    std::size_t used = 0;
    auto unread = [this] {
        if (total_ < 0)
            total_ = length_();
        return total_ < 0 || read_ < total_;
    };
    // `unread` is asked before the part count, so after a full piece a growing source's length is
    // tried once more and `last` can be set without an extra empty piece.
    while (unread() && piece.parts.size() < reads_) {
        const auto want = static_cast<std::size_t>(
            total_ < 0 ? static_cast<std::int64_t>(readSize_) : std::min<std::int64_t>(readSize_, total_ - read_));
        std::size_t got = want;
        const StepRunner::Read end = exact_ ? runner_.ReadExactly(piece.bytes.data() + used, want)
                                            : runner_.ReadChunk(piece.bytes.data() + used, want, got);
        // A growing source that ended where this read began has been read whole.
        if (end == StepRunner::Read::Failed && total_ < 0 && length_() == read_) {
            total_ = read_;
            break;
        }
        if (end != StepRunner::Read::Done) {
            // The ending goes into the piece while Fill still returns None, so the sink first
            // writes the parts that were read before it.
            piece.ending = EndOf(end);
            break;
        }
        piece.parts.push_back({got, static_cast<std::int64_t>(got)});
        used += got;
        read_ += static_cast<std::int64_t>(got);
    }
    piece.bytes.resize(used);
    piece.last = (total_ >= 0 && read_ >= total_) || piece.ending != Failure::None;
    return Failure::None;
}

// Each record has room for its head and RecordLimit bytes, so the length is checked before the
// block is read. `used` moves on only after a whole record, and the final resize thus drops one
// cut short.
Failure RecordFilePieces::Fill(stream::Piece& piece)
{
    piece.bytes.resize(records_ * (RecordHeadSize + RecordLimit));
    piece.records.clear();
    std::size_t used = 0;
    while (read_ < total_ && piece.records.size() < records_) {
        unsigned char* head = piece.bytes.data() + used;
        StepRunner::Read end = runner_.ReadExactly(head, RecordHeadSize);
        const std::size_t length = end == StepRunner::Read::Done ? RecordLength(head) : 0;
        // No record written is longer, nor damaged.
        if (length > RecordLimit) {
            piece.ending = Failure::Damaged;
            break;
        }
        if (end == StepRunner::Read::Done)
            end = runner_.ReadExactly(head + RecordHeadSize, length);
        if (end != StepRunner::Read::Done) {
            piece.ending = EndOf(end);
            break;
        }
        piece.records.push_back(used);
        used += RecordHeadSize + length;
        read_ += static_cast<std::int64_t>(RecordHeadSize + length);
    }
    piece.bytes.resize(used);
    piece.last = read_ >= total_ || piece.ending != Failure::None;
    return Failure::None;
}

FileSink::FileSink(StepRunner& runner, WriteBytes write, std::int64_t done)
    : runner_(runner), write_(std::move(write)), done_(done)
{
    // The frame's Write reports its own failure. A `write` passed in has to do the same, since the
    // sink answers Shown without showing anything.
    if (!write_) {
        StepFrame& frame = runner_.Frame();
        write_ = [&frame](const void* bytes, std::size_t n) { return frame.Write(bytes, n); };
    }
}

Failure FileSink::WriteFront(std::span<const unsigned char> bytes)
{
    return write_(bytes.data(), bytes.size()) ? Failure::None : Failure::Shown;
}

Failure FileSink::Write(stream::Piece& piece)
{
    const std::span<const unsigned char> data = piece.Data();
    std::size_t at = 0;
    bool written = true;
    for (const stream::Piece::Part& part : piece.parts) {
        // Counted before the write, so Tried includes a part whose write failed; `done_` does not.
        tried_ += part.advance;
        if (!write_(data.data() + at, part.size)) {
            written = false;
            break;
        }
        at += part.size;
        // A part that stands for no source bytes leaves the bar alone: from 100, advances of 40, 0
        // and 20 show 140 and 160.
        if (part.advance > 0) {
            done_ += part.advance;
            runner_.Host().SetPosition(done_);
        }
    }
    runner_.Host().Publish();
    // A failed write takes precedence over the piece's own ending, so only one failure is
    // reported.
    if (!written)
        return Failure::Shown;
    const Failure ending = piece.ending;
    if (ending == Failure::None || ending == Failure::Interrupted)
        return ending;
    StepFrame& frame = runner_.Frame();
    runner_.Host().Later([ending, &frame](StepHost& host) {
        ShowFailure(host, ending, frame.SourceName(), frame.DestinationName());
    });
    return Failure::Shown;
}

bool CopyChunks(StepRunner& runner, std::int64_t size, const FileSink::WriteBytes& write)
{
    FilePieces pieces(runner, size, BufferSize, CopyJobChunks, FilePieces::AsGiven);
    FileSink sink(runner, write);
    return runner.RunCoders(pieces, {}, sink) == Failure::None;
}

// The length is asked for again until it is known. Any result but None gives false, an interrupt
// included.
bool CopyChunks(StepRunner& runner, const std::function<std::int64_t()>& length, const FileSink::WriteBytes& write)
{
    FilePieces pieces(runner, length, BufferSize, CopyJobChunks);
    FileSink sink(runner, write);
    return runner.RunCoders(pieces, {}, sink) == Failure::None;
}

} // namespace zarn
