#include "transfer/Engine.h"

#include "platform/Files.h"
#include "transfer/StreamFaults.h"

namespace zarn::stream {

bool OutputSink::Write(std::span<const unsigned char> bytes, bool last)
{
    return out_.Append(bytes) && (!last || out_.Flush());
}

Failure RunCoders(PieceSource& source, std::span<Coder* const> coders, PieceSink& sink, unsigned threads,
                  const std::function<void()>& progress)
{
    std::vector<unsigned char> front;
    for (Coder* coder : coders)
        if (Failure failure = coder->Begin(front); failure != Failure::None)
            return failure;
    if (Failure failure = source.Start(); failure != Failure::None)
        return failure;

    Faults faults;
    auto noted = [&faults](PieceWork work) {
        return [&faults, work = std::move(work)](Piece& piece) {
            const Failure failure = work(piece);
            if (failure == Failure::None)
                return true;
            faults.Note(piece.index, failure);
            return false;
        };
    };
    std::vector<Stage<Piece>> stages;
    stages.push_back({true, noted([&source](Piece& piece) {
                          piece.inText = false;
                          piece.head.clear();
                          return source.Fill(piece);
                      })});
    for (Coder* coder : coders)
        for (CoderStage& stage : coder->Stages())
            stages.push_back({stage.inOrder, noted(std::move(stage.run))});
    stages.push_back({true, noted([&sink, &front](Piece& piece) {
                          bool ok = piece.index != 0 || sink.Write(front, false);
                          ok = ok && sink.Write(piece.Data(), piece.last);
                          return ok ? Failure::None : Failure::Write;
                      })});
    OrderedJobs<Piece> jobs(std::move(stages));
    if (jobs.Run(threads, progress) == OrderedJobs<Piece>::None)
        return Failure::None;
    if (faults.Reason() != 0)
        platform::SetFailureReason(faults.Reason());
    return faults.First() == Failure::None ? Failure::Interrupted : faults.First();
}

} // namespace zarn::stream
