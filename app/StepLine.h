#pragma once
// The steps of a dialog's sequence, started in their order. One after
// another, each runs when started. Overlapped, each runs on a thread of its
// own and reads its input temporary while the step before still writes it
// (platform/GrowingFiles.h); its host calls wait in a queue, and Finish makes
// them on the calling thread step by step, so the host sees the same boxes,
// reports and positions in the same order as one step after another. The
// first step that fails ends the line: the calls of the steps after it are
// dropped, as if they had never run.
//
// Typical use:
//     StepLine line(host, overlapped);
//     line.Start(temps[Cmp], [&] { return CompressFile(source, temps[Cmp]); });
//     line.Start(temps[Enc], [=] { return ScrambleFile(temps[Cmp], temps[Enc], ...); },
//                [&] { EraseRead(temps[Cmp]); });
//     if (!line.Finish()) return false;

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "transfer/StepHost.h"

namespace zarn {

// The host a step on a line's thread reports to; nullptr on other threads.
StepHost* StepLineHost();

// Sequences on a source of at least this many bytes overlap their steps;
// smaller ones, and sources without a length, run one step after another:
// they take little time either way, and their temporaries hold no more than
// two steps at once.
inline constexpr std::int64_t DefaultOverlapFrom = std::int64_t {8} << 20;
// Negative: never; 0 restores the default.
void SetOverlapFrom(std::int64_t bytes);
bool OverlapsSteps(std::int64_t sourceBytes);

class StepLine {
public:
    StepLine(StepHost& host, bool overlapped) : host_(host), overlapped_(overlapped) {}
    // Drops the steps not finished yet, waiting for their threads.
    ~StepLine();
    StepLine(const StepLine&) = delete;
    StepLine& operator=(const StepLine&) = delete;

    bool Overlapped() const { return overlapped_; }
    // Starts `step`, which writes the temporary `output` ("" for none; a
    // later step may read it as it grows); `done` runs on this thread once the
    // step has done well and the host has seen its calls. After a failure
    // nothing more starts.
    void Start(const std::string& output, std::function<bool()> step, std::function<void()> done = {});
    // Runs `then` on this thread once the steps started so far have done
    // well (one after another: at once).
    void Then(std::function<void()> then);
    // True once a step is known to have failed; one after another, at once.
    bool Failed() const { return failed_; }
    // Waits, from a step of the line, until the step started as number
    // `index` has ended; its result.
    bool Ended(std::size_t index);
    // The number the next step started gets.
    std::size_t Next() const { return steps_.size(); }
    // Ends the steps started (those before number `end`), in order: their
    // calls made, each one's `done` run. False once one failed (its calls
    // made, the later ones' dropped).
    [[nodiscard]] bool Finish(std::size_t end = SIZE_MAX);

private:
    class Queue;
    struct Step {
        std::string output;
        std::function<void()> done;
        std::shared_ptr<Queue> queue;
        std::jthread thread;
        bool ended = false;
        bool result = false;
        bool beside = false;  // started while a step before it runs
    };
    void Run(Step& step, const std::function<bool()>& work);
    void Drop();

    StepHost& host_;
    bool overlapped_;
    bool failed_ = false;
    std::size_t finished_ = 0;
    std::mutex mutex_;
    std::condition_variable ended_;
    std::deque<Step> steps_;
};

} // namespace zarn
