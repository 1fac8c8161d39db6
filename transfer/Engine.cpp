/*
 * Runs pieces of data from a source through the coders' stages into a sink on the ordered job
 * pool. RunCoders flattens the work of source, coders and sink into one list of stages, wraps each
 * so that its failure is noted by piece index, and turns the pool's result into a single Failure.
 * BeginCoders has to come first, because it prepares the coders and gathers the front bytes that
 * RunCoders hands to the sink. StageTurns lets a source hold back until a later stage has dealt
 * with the earlier pieces.
 */
#include "transfer/Engine.h"

#include <chrono>

#include "platform/Files.h"
#include "platform/Interrupt.h"
#include "transfer/FirstFailure.h"

namespace zarn::stream {

Failure OutputSink::WriteFront(std::span<const unsigned char> bytes)
{
    return out_.Append(bytes) ? Failure::None : Failure::Write;
}

Failure OutputSink::Write(Piece& piece)
{
    // Appended data may still sit in the gather buffer, so the last piece flushes it; a write that
    // fails only then is still reported.
    return out_.Append(piece.Data()) && (!piece.last || out_.Flush()) ? Failure::None : Failure::Write;
}

void StageTurns::Through(std::int64_t index)
{
    const std::lock_guard lock(mutex_);
    // Holds a count, not an index: after piece 4 it is 5, which releases a WaitBefore(5).
    through_ = index + 1;
    changed_.notify_all();
}

bool StageTurns::WaitBefore(std::int64_t index)
{
    std::unique_lock lock(mutex_);
    // A requested stop does not signal the condition variable, so the wait wakes every 20 ms to
    // look for one.
    while (through_ < index && !abandoned_ && !platform::StopRequested())
        changed_.wait_for(lock, std::chrono::milliseconds(20));
    // Judged by the count alone: a turn already reached is granted even when the run was abandoned
    // meanwhile.
    return through_ >= index;
}

void StageTurns::Abandon()
{
    const std::lock_guard lock(mutex_);
    abandoned_ = true;
    changed_.notify_all();
}

Failure BeginCoders(std::span<Coder* const> coders, std::vector<unsigned char>& front)
{
    for (Coder* coder : coders)
        if (Failure failure = coder->Begin(front); failure != Failure::None)
            return failure;
    return Failure::None;
}

Failure RunCoders(PieceSource& source, std::span<Coder* const> coders, std::span<const unsigned char> front,
                  PieceSink& sink, unsigned threads, const std::function<void()>& progress, unsigned ahead)
{
    if (Failure failure = source.Start(); failure != Failure::None)
        return failure;

    FirstFailure faults;
    auto noted = [&faults, &source](PieceWork work) {
        return [&faults, &source, work = std::move(work)](Piece& piece) {
            Failure failure = Failure::None;
            try {
                failure = work(piece);
            } catch (...) {
                // Without this a source blocked on an earlier piece would go on waiting for a
                // stage that will not run.
                source.Abandon();
                throw;
            }
            if (failure == Failure::None)
                return true;
            faults.Note(piece.index, failure);
            source.Abandon();
            return false;
        };
    };
    std::vector<Stage<Piece>> stages;
    stages.push_back({true, noted([&source](Piece& piece) {
                          // Clears what an earlier use may have left: a stale `inText` would make
                          // Data() return old text instead of the bytes Fill puts in.
                          piece.inText = false;
                          piece.head.clear();
                          piece.parts.clear();
                          piece.ending = Failure::None;
                          piece.dataEnded = false;
                          const Failure failure = source.Fill(piece);
                          piece.dataEnded = piece.dataEnded || piece.last;
                          return failure;
                      })});
    for (CoderStage& stage : source.Stages())
        stages.push_back({stage.inOrder, noted(std::move(stage.run)), stage.alone});
    for (Coder* coder : coders)
        for (CoderStage& stage : coder->Stages())
            stages.push_back({stage.inOrder, noted(std::move(stage.run)), stage.alone});
    std::vector<CoderStage> sinkStages = sink.Stages();
    for (std::size_t s = 0; s < sinkStages.size(); ++s) {
        PieceWork run = std::move(sinkStages[s].run);
        // The first sink stage is forced into order and never marked alone, so piece 0 passes it
        // first and the front lands before the data.
        if (s == 0)
            run = [&sink, front, write = std::move(run)](Piece& piece) {
                if (piece.index == 0 && !front.empty())
                    if (Failure failure = sink.WriteFront(front); failure != Failure::None)
                        return failure;
                return write(piece);
            };
        stages.push_back({s == 0 || sinkStages[s].inOrder, noted(std::move(run)), s != 0 && sinkStages[s].alone});
    }
    OrderedJobs<Piece> jobs(std::move(stages), ahead);
    if (jobs.Run(threads, progress) == OrderedJobs<Piece>::None)
        return Failure::None;
    // The reason was noted on the thread where the work failed; it is set again here because the
    // caller reads its own thread's reason.
    if (faults.Reason() != 0)
        platform::SetFailureReason(faults.Reason());
    // A run that ended early with no failure noted was stopped.
    return faults.First() == Failure::None ? Failure::Interrupted : faults.First();
}

} // namespace zarn::stream
