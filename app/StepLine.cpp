#include "app/StepLine.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "platform/GrowingFiles.h"
#include "transfer/StepRunner.h"

namespace zarn {
namespace {

thread_local StepHost* lineHost = nullptr;
std::atomic<std::int64_t> overlapFrom {0};
// How often the calling thread makes the calls a running step queued.
constexpr std::chrono::milliseconds TakeEvery {10};
// The steps that share the threads of one.
constexpr unsigned SharedBy = 3;

} // namespace

StepHost* StepLineHost() { return lineHost; }

void SetOverlapFrom(std::int64_t bytes) { overlapFrom = bytes; }

bool OverlapsSteps(std::int64_t sourceBytes)
{
    const std::int64_t from = overlapFrom;
    return from >= 0 && sourceBytes >= 0 && sourceBytes >= (from == 0 ? DefaultOverlapFrom : from);
}

// Keeps a step's calls for the line's thread; texts come at once.
class StepLine::Queue final : public StepHost {
public:
    // A call, or positions that step evenly: `count` of them from `first` on.
    struct Call {
        std::function<void(StepHost&)> call;
        std::int64_t first = 0;
        std::int64_t step = 0;
        std::int64_t count = 0;

        void Make(StepHost& host) const
        {
            if (call)
                call(host);
            for (std::int64_t n = 0; n < count; ++n)
                host.SetPosition(first + n * step);
        }
    };
    Queue(StepLine& line, StepHost& target) : line_(line), target_(target) {}

    // Takes the calls kept so far; the line's mutex held.
    std::vector<Call> Take()
    {
        std::vector<Call> calls;
        calls.swap(calls_);
        return calls;
    }

    void OpenProgress(std::uint16_t id) override { Keep([id](StepHost& h) { h.OpenProgress(id); }); }
    void CloseProgress() override { Keep([](StepHost& h) { h.CloseProgress(); }); }
    void SetTotal(std::int64_t amount) override { Keep([amount](StepHost& h) { h.SetTotal(amount); }); }
    // A step may tell millions of positions (a line at a time) while it waits
    // for its turn: those that step evenly are kept as one.
    void SetPosition(std::int64_t amount) override
    {
        std::lock_guard lock(line_.mutex_);
        if (!calls_.empty() && !calls_.back().call) {
            Call& run = calls_.back();
            if (run.count == 1)
                run.step = amount - run.first;
            if (amount == run.first + run.count * run.step) {
                ++run.count;
                return;
            }
        }
        calls_.push_back({{}, amount, 0, 1});
    }
    // Made once the steps before have ended: the total is known by then.
    void SetTotalLater(const std::function<std::int64_t()>& total) override
    {
        Keep([total](StepHost& h) { h.SetTotal(total()); });
    }
    void ReportOpenReadError(const std::string& name) override
    {
        Keep([name](StepHost& h) { h.ReportOpenReadError(name); });
    }
    void ReportCreateError(const std::string& name) override
    {
        Keep([name](StepHost& h) { h.ReportCreateError(name); });
    }
    void ReportOpenEraseError(const std::string& name) override
    {
        Keep([name](StepHost& h) { h.ReportOpenEraseError(name); });
    }
    void ReportReadError(const std::string& name) override { Keep([name](StepHost& h) { h.ReportReadError(name); }); }
    void ReportWriteError(const std::string& name) override
    {
        Keep([name](StepHost& h) { h.ReportWriteError(name); });
    }
    // The steps' boxes only tell; a kept one answers 0.
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override
    {
        Keep([text, caption, flags](StepHost& h) { (void)h.MessageBox(text, caption, flags); });
        return 0;
    }
    std::string LoadString(std::uint16_t id) override { return target_.LoadString(id); }

private:
    // The line's thread takes them now and then, so a call wakes no one.
    void Keep(std::function<void(StepHost&)> call)
    {
        std::lock_guard lock(line_.mutex_);
        calls_.push_back({std::move(call)});
    }

    StepLine& line_;
    StepHost& target_;
    std::vector<Call> calls_;
};

StepLine::~StepLine()
{
    Drop();
    for (const Step& step : steps_)
        if (!step.output.empty())
            platform::ForgetGrowing(step.output);
}

void StepLine::Start(const std::string& output, std::function<bool()> step, std::function<void()> done)
{
    if (failed_)
        return;
    std::unique_lock lock(mutex_);
    Step& added = steps_.emplace_back();
    added.output = output;
    added.done = std::move(done);
    if (!overlapped_) {
        lock.unlock();
        added.result = step();
        added.ended = true;
        ++finished_;
        if (!added.result)
            failed_ = true;
        else if (added.done)
            added.done();
        return;
    }
    added.queue = std::make_shared<Queue>(*this, host_);
    added.beside = steps_.size() > finished_ + 1;
    if (!output.empty())
        platform::MarkGrowing(output);
    added.thread = std::jthread([this, &added, step = std::move(step)] { Run(added, step); });
}

void StepLine::Then(std::function<void()> then)
{
    if (failed_)
        return;
    if (finished_ == steps_.size()) {
        then();
        return;
    }
    Step& last = steps_.back();
    last.done = [before = std::move(last.done), then = std::move(then)] {
        if (before)
            before();
        then();
    };
}

void StepLine::Run(Step& step, const std::function<bool()>& work)
{
    lineHost = step.queue.get();
    // The steps after the first run beside others: a share of the threads each, so
    // that the pieces they hold stay few.
    if (step.beside)
        SetStepThreadsHere(std::max(2u, StepThreads() / SharedBy));
    bool result = false;
    try {
        result = work();
    } catch (...) {
        result = false;
    }
    lineHost = nullptr;
    SetStepThreadsHere(0);
    // A reader waiting for more learns that no more comes.
    if (!step.output.empty())
        platform::EndGrowing(step.output, result);
    {
        std::lock_guard lock(mutex_);
        step.result = result;
        step.ended = true;
    }
    ended_.notify_all();
}

bool StepLine::Ended(std::size_t index)
{
    std::unique_lock lock(mutex_);
    Step& step = steps_[index];
    ended_.wait(lock, [&] { return step.ended; });
    return step.result;
}

bool StepLine::Finish(std::size_t end)
{
    if (!overlapped_)
        return !failed_;
    while (!failed_) {
        std::unique_lock lock(mutex_);
        if (finished_ == std::min(end, steps_.size()))
            break;
        Step& step = steps_[finished_];
        for (bool ended = false; !ended;) {
            ended_.wait_for(lock, TakeEvery, [&] { return step.ended; });
            // Every call of an ended step is queued already.
            ended = step.ended;
            std::vector<Queue::Call> calls = step.queue->Take();
            lock.unlock();
            for (const Queue::Call& call : calls)
                call.Make(host_);
            lock.lock();
        }
        ++finished_;
        lock.unlock();
        step.thread.join();
        if (!step.result)
            failed_ = true;
        else if (step.done)
            step.done();
    }
    if (failed_)
        Drop();
    return !failed_;
}

void StepLine::Drop()
{
    for (Step& step : steps_)
        if (step.thread.joinable())
            step.thread.join();
}

} // namespace zarn
