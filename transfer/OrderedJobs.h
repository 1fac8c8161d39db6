#pragma once
// Runs numbered jobs through a list of stages on a pool of threads, in the
// shape of one reader, many coders and one writer: a stage marked in order
// runs for one job at a time, job after job (reading, handing state on,
// writing); the other stages run for many jobs at once. Each thread carries
// one job through every stage, so the jobs in flight, and the memory they
// hold, never exceed the thread count.
//
// A stage returns false to fail its job; the jobs after it stop at their next
// stage in order, the jobs before it finish. A stage ends the run by marking
// its job the last one.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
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
};

template <class Job>
class OrderedJobs {
public:
    static constexpr std::int64_t None = std::numeric_limits<std::int64_t>::max();

    explicit OrderedJobs(std::vector<Stage<Job>> stages) : stages_(std::move(stages)), turns_(stages_.size(), 0) {}

    // Runs every job on `threads` threads (1: on the calling thread alone),
    // calling `progress` on the calling thread now and then. Returns the
    // index of the first failed job, or None.
    std::int64_t Run(unsigned threads, const std::function<void()>& progress)
    {
        if (threads <= 1) {
            Job job;
            while (Carry(job))
                progress();
            return failed_.load();
        }
        std::vector<std::condition_variable> slots(threads);
        slots_ = &slots;
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < threads; ++t)
            pool.emplace_back([this] {
                Job job;
                while (Carry(job)) {
                }
                std::lock_guard lock(mutex_);
                ++finished_;
                finishedChanged_.notify_all();
            });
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
        slots_ = nullptr;
        return failed_.load();
    }

private:
    // Takes the next job through every stage; false when no job is left.
    bool Carry(Job& job)
    {
        {
            std::lock_guard lock(mutex_);
            if (ended_ || failed_.load() != None)
                return false;
            job.index = next_++;
            job.last = false;
        }
        if (platform::StopRequested()) {
            Fail(0);
            return false;
        }
        for (std::size_t s = 0; s < stages_.size(); ++s) {
            const Stage<Job>& stage = stages_[s];
            if (!stage.inOrder) {
                if (!stage.run(job)) {
                    Fail(job.index);
                    return false;
                }
                continue;
            }
            std::unique_lock lock(mutex_);
            if (slots_ != nullptr)
                Slot(job.index).wait(lock, [&] { return turns_[s] == job.index || job.index > failed_.load(); });
            if (job.index > failed_.load())
                return false;
            if (s == 0 && ended_) {
                PassTurn(s);
                return false;
            }
            lock.unlock();
            const bool ok = stage.run(job);
            lock.lock();
            if (!ok) {
                FailLocked(job.index);
                return false;
            }
            if (s == 0 && job.last)
                ended_ = true;
            PassTurn(s);
        }
        return !job.last;
    }

    std::condition_variable& Slot(std::int64_t index)
    {
        return (*slots_)[static_cast<std::size_t>(index) % slots_->size()];
    }
    // Gives stage `s` to the next job and wakes its thread; the lock is held.
    void PassTurn(std::size_t s)
    {
        const std::int64_t next = ++turns_[s];
        if (slots_ != nullptr)
            Slot(next).notify_all();
    }

    void Fail(std::int64_t index)
    {
        std::lock_guard lock(mutex_);
        FailLocked(index);
    }
    void FailLocked(std::int64_t index)
    {
        if (index < failed_.load())
            failed_.store(index);
        if (slots_ != nullptr)
            for (std::condition_variable& slot : *slots_)
                slot.notify_all();
        finishedChanged_.notify_all();
    }

    std::vector<Stage<Job>> stages_;
    std::vector<std::int64_t> turns_;
    std::mutex mutex_;
    std::vector<std::condition_variable>* slots_ = nullptr;  // one per thread while running
    std::condition_variable finishedChanged_;
    std::atomic<std::int64_t> failed_ {None};
    std::int64_t next_ = 0;
    bool ended_ = false;
    unsigned finished_ = 0;
};

} // namespace zarn::stream
