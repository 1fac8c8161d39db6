#pragma once
// Runs numbered jobs through a list of stages on a pool of threads, in the
// shape of one reader, many coders and one writer: a stage marked in order
// runs for one job at a time, job after job (reading, handing state on,
// writing); a stage marked alone runs for one job at a time in any order, the
// earliest waiting first (a write at the job's own place); the other stages
// run for many jobs at once. The first stage is in order and starts each job.
//
// Jobs are not tied to threads. A thread that ends a stage goes on with
// whatever is ready: a stage in order whose turn has come or a stage alone
// that no thread runs (the last stage first), then a new job, then the
// earliest job waiting for a stage that runs alongside others. A stage in
// order or alone thus passes from job to job on a thread that is already
// running, never waiting for one to wake. A thread that takes
// work wakes as many idle threads as there is work left for, at once, so that
// no wake-up waits for another woken thread to be scheduled first. At most
// InFlight(threads) jobs exist at once: their memory bounds the run's. That
// is about twice the threads, so that one late job (a preempted thread on a
// busy machine) leaves the other threads a job each to code meanwhile.
//
// A stage returns false to fail its job; the jobs after it stop before their
// next stage, the jobs before it finish. The first stage ends the run by
// marking its job the last one. A stage that throws fails its job the same
// way, and Run throws its exception again on the calling thread once every
// thread has ended, so that nothing thrown ends the process from a pool thread.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Interrupt.h"

namespace zarn::stream {

struct JobBase {
    std::int64_t index = 0;
    bool last = false;
};

template <class Job>
struct Stage {
    bool inOrder = false;
    std::function<bool(Job&)> run;
    bool alone = false;  // not in order, but one job at a time
};

template <class Job>
class OrderedJobs {
public:
    static constexpr std::int64_t None = std::numeric_limits<std::int64_t>::max();

    // The default jobs in flight beyond the threads plus 2.
    static constexpr unsigned MostAhead = 16;

    // The jobs in flight on `threads` threads: one a thread, one for the
    // reader, one waiting for its turn to be written, and up to `ahead` more
    // (at most one a thread) that the threads code while an earlier job is
    // late.
    static constexpr std::size_t InFlight(unsigned threads, unsigned ahead = MostAhead)
    {
        return threads + 2 + std::min(threads, ahead);
    }

    // `ahead`: as for InFlight; 0 for jobs too big to hold more of.
    explicit OrderedJobs(std::vector<Stage<Job>> stages, unsigned ahead = MostAhead)
        : stages_(std::move(stages)), turns_(stages_.size(), 0), taken_(stages_.size(), false), ahead_(ahead)
    {
    }

    // Runs every job on `threads` threads (1: on the calling thread alone),
    // calling `progress` on the calling thread now and then. Returns the
    // index of the first failed job, or None.
    std::int64_t Run(unsigned threads, const std::function<void()>& progress)
    {
        if (threads <= 1)
            return RunHere(progress);
        slots_ = std::vector<Slot>(InFlight(threads, ahead_));
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < threads; ++t)
            pool.emplace_back([this] { Work(); });
        {
            std::unique_lock lock(mutex_);
            while (finished_ < threads) {
                finishedChanged_.wait_for(lock, std::chrono::milliseconds(50));
                if (platform::StopRequested() && failed_.load() == None)
                    FailLocked(0);
                lock.unlock();
                progress();
                lock.lock();
            }
        }
        for (auto& thread : pool)
            thread.join();
        if (thrown_)
            std::rethrow_exception(thrown_);
        return failed_.load();
    }

private:
    struct Slot {
        Job job;
        std::size_t next = 0;  // the stage the job waits for
        bool used = false;     // holds a job in flight
        bool busy = false;     // a thread runs the job's stage `next`
    };

    // Something to run: a slot's stage, or a new job in a free slot.
    struct Task {
        Slot* slot = nullptr;
        std::size_t stage = 0;
        bool fresh = false;
    };

    std::int64_t RunHere(const std::function<void()>& progress)
    {
        Job job;
        for (std::int64_t index = 0;; ++index) {
            if (platform::StopRequested())
                return 0;
            job.index = index;
            job.last = false;
            for (const Stage<Job>& stage : stages_)
                if (!stage.run(job))
                    return index;
            if (job.last)
                return None;
            progress();
        }
    }

    void Work()
    {
        std::unique_lock lock(mutex_);
        while (true) {
            const Task work = Find();
            if (work.slot == nullptr) {
                if (Done())
                    break;
                ++idle_;
                workChanged_.wait(lock);
                --idle_;
                if (woken_ > 0)
                    --woken_;
                continue;
            }
            Slot& slot = *work.slot;
            if (work.fresh) {
                slot.used = true;
                slot.job.index = next_++;
                slot.job.last = false;
            }
            slot.busy = true;
            slot.next = work.stage;
            if (stages_[work.stage].alone)
                taken_[work.stage] = true;
            // Other threads may take what is left.
            Wake(Ready());
            lock.unlock();
            bool ok = false;
            std::exception_ptr thrown;
            try {
                ok = stages_[work.stage].run(slot.job);
            } catch (...) {
                thrown = std::current_exception();
            }
            lock.lock();
            if (thrown && !thrown_)
                thrown_ = thrown;
            slot.busy = false;
            if (stages_[work.stage].alone)
                taken_[work.stage] = false;
            End(slot, work.stage, ok);
        }
        ++finished_;
        workChanged_.notify_all();
        finishedChanged_.notify_all();
    }

    // What may run now; the lock is held. Frees the jobs after a failed one.
    Task Find()
    {
        const std::int64_t failed = failed_.load();
        for (Slot& slot : slots_)
            if (slot.used && !slot.busy && slot.job.index > failed)
                slot.used = false;
        for (std::size_t s = stages_.size(); s-- > 1;) {
            if (stages_[s].inOrder) {
                for (Slot& slot : slots_)
                    if (slot.used && !slot.busy && slot.next == s && slot.job.index == turns_[s])
                        return {&slot, s, false};
            } else if (stages_[s].alone && !taken_[s]) {
                Task earliest;
                for (Slot& slot : slots_)
                    if (slot.used && !slot.busy && slot.next == s &&
                        (earliest.slot == nullptr || slot.job.index < earliest.slot->job.index))
                        earliest = {&slot, s, false};
                if (earliest.slot != nullptr)
                    return earliest;
            }
        }
        if (!ended_ && failed == None && turns_[0] == next_ && !platform::StopRequested())
            for (Slot& slot : slots_)
                if (!slot.used)
                    return {&slot, 0, true};
        Task earliest;
        for (Slot& slot : slots_)
            if (slot.used && !slot.busy && Parallel(slot.next) &&
                (earliest.slot == nullptr || slot.job.index < earliest.slot->job.index))
                earliest = {&slot, slot.next, false};
        return earliest;
    }

    // A stage that runs for many jobs at once.
    bool Parallel(std::size_t s) const
    {
        return s < stages_.size() && !stages_[s].inOrder && !stages_[s].alone;
    }

    // How many tasks could start now, on as many threads; the lock is held.
    std::size_t Ready() const
    {
        std::size_t ready = 0;
        for (std::size_t s = stages_.size(); s-- > 1;) {
            if (stages_[s].inOrder)
                for (const Slot& slot : slots_)
                    if (slot.used && !slot.busy && slot.next == s && slot.job.index == turns_[s])
                        ++ready;
            if (stages_[s].alone && !taken_[s] &&
                std::any_of(slots_.begin(), slots_.end(),
                            [s](const Slot& slot) { return slot.used && !slot.busy && slot.next == s; }))
                ++ready;
        }
        if (!ended_ && failed_.load() == None && turns_[0] == next_)
            for (const Slot& slot : slots_)
                if (!slot.used) {
                    ++ready;
                    break;
                }
        for (const Slot& slot : slots_)
            if (slot.used && !slot.busy && Parallel(slot.next))
                ++ready;
        return ready;
    }

    // Wakes up to `ready` idle threads not woken yet; the lock is held.
    void Wake(std::size_t ready)
    {
        for (; woken_ < idle_ && woken_ < ready; ++woken_)
            workChanged_.notify_one();
    }

    // No job in flight and none to start; the lock is held.
    bool Done()
    {
        if (!ended_ && failed_.load() == None) {
            if (!platform::StopRequested())
                return false;
            FailLocked(0);
        }
        for (const Slot& slot : slots_)
            if (slot.used)
                return false;
        return true;
    }

    // Records the end of `slot`'s stage `s`; the lock is held.
    void End(Slot& slot, std::size_t s, bool ok)
    {
        if (!ok) {
            slot.used = false;
            FailLocked(slot.job.index);
            return;
        }
        if (stages_[s].inOrder)
            ++turns_[s];
        if (s == 0 && slot.job.last)
            ended_ = true;
        slot.next = s + 1;
        if (slot.next == stages_.size())
            slot.used = false;
        if (Done())
            workChanged_.notify_all();
    }

    void FailLocked(std::int64_t index)
    {
        if (index < failed_.load())
            failed_.store(index);
        workChanged_.notify_all();
        finishedChanged_.notify_all();
    }

    std::vector<Stage<Job>> stages_;
    std::vector<std::int64_t> turns_;  // for each stage in order, the job whose turn it is
    std::vector<bool> taken_;          // for each stage alone, a thread runs it
    unsigned ahead_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable workChanged_;
    std::condition_variable finishedChanged_;
    std::atomic<std::int64_t> failed_ {None};
    std::int64_t next_ = 0;  // the index of the next new job
    bool ended_ = false;
    unsigned finished_ = 0;
    std::size_t idle_ = 0;   // threads waiting for work
    std::size_t woken_ = 0;  // of those, the ones woken and not yet running
    std::exception_ptr thrown_;  // the first exception a stage threw
};

} // namespace zarn::stream
