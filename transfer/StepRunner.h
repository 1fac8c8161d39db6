#pragma once
// One stage of a dialog step, file to temporary, under its own progress box:
// the frame of transfer/StepFrame.h, and the stage's coder on the engine of
// transfer/Engine.h: the source file read in order in pieces, coded at once,
// written in order. While the pieces run, the host calls of the stages wait
// in order and reach the step's host on the calling thread, so the host sees
// the same calls, in the same order, at every thread count.
//
// Typical use:
//     StepRunner runner(host, 2002);
//     const std::int64_t size = runner.Open(source, destination);
//     if (size < 0) return false;
//     host.SetTotal(size);
//     FilePieces pieces(runner, size, ChunkSize, 64, FilePieces::Exact);
//     FileSink sink(runner);
//     Coder* coders[] = {&compress};
//     if (runner.RunCoders(pieces, coders, sink) != Failure::None) return false;
//     return runner.Frame().Finish();

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "transfer/Engine.h"
#include "transfer/StepFrame.h"
#include "transfer/StepHost.h"

namespace zarn {

// The threads a step's pieces run on; 0 (the default) is every core, at most
// DefaultStepThreads. A piece holds up to about 4 MB, and no more pieces are
// in flight than the threads plus 2, so a step holds at most about 72 MB by
// default.
inline constexpr unsigned DefaultStepThreads = 16;
void SetStepThreads(unsigned threads);
unsigned StepThreads();
// The threads of the steps run on the calling thread from now on (0: as
// SetStepThreads says), for steps that run beside others.
void SetStepThreadsHere(unsigned threads);

// Passes its calls straight on to `target`, or, while held, keeps them in
// order until Release (on the thread that owns `target`). Texts are loaded
// from `target` at once; a held message box answers 0. While held, calls
// come from one stage at a time (the jobs' write stage, in order); Publish
// ends that stage's turn.
class HeldHost final : public StepHost {
public:
    explicit HeldHost(StepHost& target) : target_(target) {}

    void Hold();
    // Makes the calls kept so far, in order; keeps holding.
    void Release();
    // Releases and passes later calls straight on.
    void Stop();
    // Runs `call` on the target in its turn among the other calls.
    void Later(std::function<void(StepHost&)> call);
    // Hands the positions of the stage's turn on to Release.
    void Publish();

    void OpenProgress(std::uint16_t stringId) override;
    void CloseProgress() override;
    void SetTotal(std::int64_t amount) override;
    void SetPosition(std::int64_t amount) override;
    void ReportOpenReadError(const std::string& name) override;
    void ReportCreateError(const std::string& name) override;
    void ReportOpenEraseError(const std::string& name) override;
    void ReportReadError(const std::string& name) override;
    void ReportWriteError(const std::string& name) override;
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
    std::string LoadString(std::uint16_t id) override { return target_.LoadString(id); }

private:
    StepHost& target_;
    std::mutex mutex_;
    bool held_ = false;
    // Positions are the most common call: kept apart, each other call with
    // the count of positions before it.
    std::vector<std::int64_t> positions_;
    std::vector<std::pair<std::size_t, std::function<void(StepHost&)>>> calls_;
    // The positions of the current turn, gathered without the lock.
    std::vector<std::int64_t> turn_;
    bool turnHeld_ = false;  // held, as the stage that calls now sees it
};

class StepRunner {
public:
    // Opens the progress box with text `textId` (0: no box).
    StepRunner(StepHost& host, std::uint16_t textId) : held_(host), frame_(held_, textId) {}

    StepFrame& Frame() { return frame_; }
    // Opens the source, creates the destination and takes the source's
    // length, leaving the source at its start; -1 after a reported failure.
    [[nodiscard]] std::int64_t Open(const std::string& source, const std::string& destination)
    {
        return frame_.Open(source, destination) ? frame_.SourceSize() : -1;
    }
    // The host of the stages: during Run its calls wait for the calling thread.
    HeldHost& Host() { return held_; }

    // How a read of the stages ended; nothing is reported, the write stage
    // reports in its turn.
    enum class Read { Done, Failed, Stopped };
    // Reads exactly `count` bytes of the source (a stop requested: Stopped).
    [[nodiscard]] Read ReadExactly(void* buffer, std::size_t count);
    // One read of 1 to `count` bytes, as StepFrame::ReadChunk.
    [[nodiscard]] Read ReadChunk(void* buffer, std::size_t count, std::size_t& got);

    // Runs `coders` over `source` into `sink` on the step's threads, `front`
    // written first; the failure, shown already (Failure::Shown) unless the
    // engine or a coder found it.
    [[nodiscard]] Failure RunCoders(stream::PieceSource& source, std::span<stream::Coder* const> coders,
                                    stream::PieceSink& sink, std::span<const unsigned char> front = {});

private:
    HeldHost held_;
    StepFrame frame_;
};

// The source file of a step in pieces of up to `reads` reads of `readSize`
// bytes, `total` bytes in all, each read a part of its piece. Exact reads get
// all `readSize` bytes but the last (whole chunks); others take what the file
// gives. A read that fails or is stopped ends the data after the bytes read
// before it, for the sink to report once they are written.
class FilePieces final : public stream::PieceSource {
public:
    enum Reads { Exact, AsGiven };
    FilePieces(StepRunner& runner, std::int64_t total, std::size_t readSize, std::size_t reads, Reads kind)
        : runner_(runner), total_(total), readSize_(readSize), reads_(reads), exact_(kind == Exact)
    {
    }
    // A source still growing, its length not known yet: `length` tells it
    // once it can (-1 until then), and the reads go on up to it.
    FilePieces(StepRunner& runner, std::function<std::int64_t()> length, std::size_t readSize, std::size_t reads)
        : runner_(runner), total_(-1), readSize_(readSize), reads_(reads), exact_(false), length_(std::move(length))
    {
    }
    Failure Start() override { return Failure::None; }
    Failure Fill(stream::Piece& piece) override;

private:
    StepRunner& runner_;
    std::int64_t total_;
    std::size_t readSize_;
    std::size_t reads_;
    bool exact_;
    std::function<std::int64_t()> length_;
    std::int64_t read_ = 0;
};

// The records of a compressed file, read one at a time (its length, then
// its block), up to `records` in a piece. A record longer than any written
// ends the data as damaged.
class RecordFilePieces final : public stream::PieceSource {
public:
    RecordFilePieces(StepRunner& runner, std::int64_t total, std::size_t records)
        : runner_(runner), total_(total), records_(records)
    {
    }
    Failure Start() override { return Failure::None; }
    Failure Fill(stream::Piece& piece) override;

private:
    StepRunner& runner_;
    std::int64_t total_;
    std::size_t records_;
    std::int64_t read_ = 0;
};

// The destination of a step: each part of a piece one write through `write`
// (the frame's destination when not given, reporting its failure), then the
// position moved by the source bytes the part stands for; then the end of
// the reading reported.
class FileSink final : public stream::PieceSink {
public:
    using WriteBytes = std::function<bool(const void*, std::size_t)>;
    // `done`: the source bytes already shown as done.
    explicit FileSink(StepRunner& runner, WriteBytes write = {}, std::int64_t done = 0);
    Failure WriteFront(std::span<const unsigned char> bytes) override;
    Failure Write(stream::Piece& piece) override;
    // The source bytes of the parts whose write was tried.
    std::int64_t Tried() const { return tried_; }

private:
    StepRunner& runner_;
    WriteBytes write_;
    std::int64_t done_ = 0;
    std::int64_t tried_ = 0;
};

// Copies `size` bytes of the runner's source in reads of BufferSize, ahead of
// the writes: the same reads, writes, positions and reports in the same
// order as one read and write after the other. `write` runs in the engine's
// write stage and reports through runner.Host().
[[nodiscard]] bool CopyChunks(StepRunner& runner, std::int64_t size, const FileSink::WriteBytes& write = {});
// The same for a source still growing, up to the length `length` tells once it can.
[[nodiscard]] bool CopyChunks(StepRunner& runner, const std::function<std::int64_t()>& length,
                              const FileSink::WriteBytes& write);

} // namespace zarn
