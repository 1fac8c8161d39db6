#pragma once
// One stage of a dialog step, file to temporary, under its own progress box:
// the frame of transfer/StepFrame.h, and the stage's work in jobs of whole
// pieces on a pool of workers (transfer/OrderedJobs.h): read in order, coded
// at once, written in order. While the jobs run, the host calls of the
// stages wait in order and reach the step's host on the calling thread, so
// the host sees the same calls, in the same order, at every thread count.
//
// Typical use:
//     StepRunner runner(host, 2002);
//     const std::int64_t size = runner.Open(source, destination);
//     if (size < 0) return false;
//     host.SetTotal(size);
//     if (!runner.Run<MyJob>(read, code, write)) return false;
//     return runner.Frame().Finish();

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "transfer/OrderedJobs.h"
#include "transfer/StepFrame.h"
#include "transfer/StepHost.h"

namespace zarn {

// The threads a step's jobs run on; 0 (the default) is every core, at most
// DefaultStepThreads. A job holds up to about 4 MB, and no more jobs are in
// flight than threads, so a step holds at most about 64 MB by default.
inline constexpr unsigned DefaultStepThreads = 16;
void SetStepThreads(unsigned threads);
unsigned StepThreads();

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
    // Reports a read that ended so, through Host(); false for every end but Done.
    bool Ended(Read end);

    // Runs the jobs: `read` in order (it marks the last job), `code` on many
    // jobs at once, `write` in order. True when no stage failed its job.
    template <class Job>
    [[nodiscard]] bool Run(std::function<bool(Job&)> read, std::function<bool(Job&)> code,
                           std::function<bool(Job&)> write)
    {
        using Jobs = stream::OrderedJobs<Job>;
        auto written = [this, write = std::move(write)](Job& job) {
            const bool ok = write(job);
            held_.Publish();
            return ok;
        };
        // A step's jobs are big: no more than the threads plus 2 of them.
        Jobs jobs({{true, std::move(read)}, {false, std::move(code)}, {true, std::move(written)}}, 0);
        held_.Hold();
        const bool ok = jobs.Run(StepThreads(), [this] { held_.Release(); }) == Jobs::None;
        held_.Stop();
        return ok;
    }

private:
    HeldHost held_;
    StepFrame frame_;
};

// CopyChunks of transfer/StepFrame.h on the runner's frame, its reads ahead of
// its writes: the same reads, writes, positions and reports in the same order.
// `write` runs in the jobs' write stage and reports through runner.Host().
[[nodiscard]] bool CopyChunks(StepRunner& runner, std::int64_t size,
                              const std::function<bool(const void*, std::size_t)>& write);
[[nodiscard]] bool CopyChunks(StepRunner& runner, std::int64_t size);

} // namespace zarn
