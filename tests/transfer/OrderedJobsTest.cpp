/*
 * Drives OrderedJobs with small staged pipelines and checks the order of the written jobs, the
 * limit on jobs in flight, and where a failure, a stop or an exception ends the run. Pipeline
 * supplies the usual three stages and records what they did; a test sets its fault fields before
 * Run and reads the record after Run has returned. The OrderedJobsTest cases repeat on 1, 2, 3, 8
 * and 32 threads. The last two tests check how the thread count follows the allowed cores and the
 * load.
 */
#include "transfer/OrderedJobs.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/Interrupt.h"
#include "transfer/StreamRun.h"

namespace zarn::stream {
namespace {

// The reader stores the index in `value` and in each payload element, and the writer checks both,
// so a job mixed up with another on its way shows.
struct TestJob : JobBase {
    std::vector<int> payload;  // reused from job to job, as the streams' buffers are
    std::int64_t value = -1;
};

// A reader, a coder and a writer, with coders that take uneven times, so that
// jobs end their middle stage out of order. Records what the run did.
class Pipeline {
public:
    explicit Pipeline(std::int64_t jobs) : jobs_(jobs) {}

    // Jobs count from 0, so -1 in these fields matches no job and leaves that fault out.
    std::int64_t failAt = -1;       // the job whose stage `failIn` fails
    // 0 is the reader, 1 the coder, 2 the writer.
    std::size_t failIn = 1;
    std::int64_t stopAt = -1;       // the job whose coder requests a stop
    std::int64_t throwAt = -1;      // the job whose coder throws

    // The stages capture `this`, so the Pipeline must stay in place until the run has ended. A
    // leading true marks a stage that takes the jobs one at a time in order; false lets several
    // threads run it at once.
    std::vector<Stage<TestJob>> Stages()
    {
        return {
            {true,
             [this](TestJob& job) {
                 Enter(job, 0);
                 job.value = job.index;
                 job.payload.assign(64, static_cast<int>(job.index));
                 // Ends the input: with 150 jobs, the job with index 149 is the last.
                 job.last = job.index + 1 == jobs_;
                 // A job counts as in flight from here until the writer is done with it. One that
                 // fails before the writer stays counted, so the figure suits only runs without a
                 // failure.
                 inFlight_.fetch_add(1);
                 // A separate load and store are enough, because only the reader updates the
                 // maximum and it runs one job at a time.
                 most_.store(std::max(most_.load(), inFlight_.load()));
                 return Leave(job, 0);
             }},
            {false,
             [this](TestJob& job) {
                 // The coder only requests the stop and then finishes this job as usual; ending
                 // the run is left to OrderedJobs.
                 if (job.index == stopAt)
                     platform::RequestStop(15);
                 if (job.index == throwAt)
                     throw std::runtime_error("coder");
                 std::this_thread::sleep_for(std::chrono::microseconds(Jitter()));
                 // Lets the writer see that the coder ran exactly once. Job 4 arrives as 12;
                 // skipped it would be 4, and coded twice 36.
                 job.value *= 3;
                 return job.index != failAt || failIn != 1;
             }},
            {true,
             [this](TestJob& job) {
                 Enter(job, 2);
                 {
                     std::lock_guard lock(mutex_);
                     // Recorded before Leave reports the stage's result, so a job that fails in
                     // the writer is still in the list.
                     written_.push_back(job.value / 3);
                     intact_ = intact_ && job.value == 3 * job.index &&
                               std::all_of(job.payload.begin(), job.payload.end(),
                                           [&](int v) { return v == static_cast<int>(job.index); });
                 }
                 inFlight_.fetch_sub(1);
                 return Leave(job, 2);
             }},
        };
    }

    // Reads without the mutex, so call it only after Run has returned.
    std::vector<std::int64_t> Written() const { return written_; }
    bool Intact() const { return intact_ && !overlapped_; }
    std::int64_t MostInFlight() const { return most_.load(); }

private:
    void Enter(const TestJob&, std::size_t stage)
    {
        // fetch_add gives the count before this entry; anything but 0 means another thread is
        // inside the same stage.
        if (running_[stage].fetch_add(1) != 0)
            overlapped_ = true;
    }
    bool Leave(const TestJob& job, std::size_t stage)
    {
        running_[stage].fetch_sub(1);
        return job.index != failAt || failIn != stage;
    }
    unsigned Jitter()
    {
        // The coders share one generator, which is not safe to use from several threads at once.
        // The lock ends with this call, so no coder sleeps while holding it.
        std::lock_guard lock(mutex_);
        return std::uniform_int_distribution<unsigned>(0, 300)(random_);
    }

    std::int64_t jobs_;
    std::mutex mutex_;
    std::mt19937 random_ {7};
    std::vector<std::int64_t> written_;
    bool intact_ = true;
    std::atomic<bool> overlapped_ {false};
    std::atomic<int> running_[3] {};
    std::atomic<std::int64_t> inFlight_ {0};
    std::atomic<std::int64_t> most_ {0};
};

// The indices a complete run writes: Upto(3) is 0, 1, 2. Zero or less gives an empty list.
std::vector<std::int64_t> Upto(std::int64_t n)
{
    std::vector<std::int64_t> v(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)));
    std::iota(v.begin(), v.end(), 0);
    return v;
}

class OrderedJobsTest : public ::testing::TestWithParam<unsigned> {
protected:
    // A stop request outlives the run that made it and would end the next test's run early.
    void TearDown() override { platform::ClearStop(); }
};

TEST_P(OrderedJobsTest, WritesEveryJobInOrderWithBoundedJobsInFlight)
{
    const unsigned threads = GetParam();
    for (unsigned ahead : {OrderedJobs<TestJob>::MostAhead, 0u})
        for (std::int64_t jobs : {1, 2, 150}) {
            SCOPED_TRACE(testing::Message() << jobs << " jobs, " << ahead << " ahead");
            Pipeline pipeline(jobs);
            OrderedJobs<TestJob> run(pipeline.Stages(), ahead);
            int progress = 0;
            EXPECT_EQ(run.Run(threads, [&] { ++progress; }), OrderedJobs<TestJob>::None);
            EXPECT_EQ(pipeline.Written(), Upto(jobs));
            EXPECT_TRUE(pipeline.Intact());
            // One thread carries one job at a time. Eight threads with none ahead may have 8 + 2 +
            // 0 = 10 in flight, and jobs ahead add at most another 8.
            const std::size_t bound = threads == 1 ? 1 : threads + 2 + std::min(threads, ahead);
            EXPECT_LE(pipeline.MostInFlight(), static_cast<std::int64_t>(bound));
        }
}

TEST_P(OrderedJobsTest, AStageAloneRunsOneJobAtATimeForEveryJob)
{
    Pipeline pipeline(150);
    std::vector<Stage<TestJob>> stages = pipeline.Stages();
    std::atomic<int> running {0};
    std::atomic<bool> overlapped {false};
    std::mutex mutex;
    std::vector<std::int64_t> seen;
    // Goes in between the coder and the writer. The leading false leaves the order of the jobs
    // free, while the trailing true allows only one of them in the stage at a time.
    stages.insert(stages.begin() + 2, Stage<TestJob> {false,
                                                      [&](TestJob& job) {
                                                          if (running.fetch_add(1) != 0)
                                                              overlapped = true;
                                                          // Holds the stage for a moment, so that a second
                                                          // thread let in by mistake would probably meet the
                                                          // first.
                                                          std::this_thread::sleep_for(std::chrono::microseconds(30));
                                                          {
                                                              std::lock_guard lock(mutex);
                                                              seen.push_back(job.index);
                                                          }
                                                          running.fetch_sub(1);
                                                          return true;
                                                      },
                                                      true});
    OrderedJobs<TestJob> run(std::move(stages));
    EXPECT_EQ(run.Run(GetParam(), [] {}), OrderedJobs<TestJob>::None);
    EXPECT_FALSE(overlapped);
    // This stage promises no order, only that each job passes once, so the indices are sorted
    // before they are compared.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, Upto(150));
    EXPECT_EQ(pipeline.Written(), Upto(150));
    EXPECT_TRUE(pipeline.Intact());
}

TEST_P(OrderedJobsTest, AFailedJobEndsTheRunAfterTheJobsBeforeIt)
{
    const unsigned threads = GetParam();
    for (std::size_t stage : {0u, 1u, 2u}) {
        SCOPED_TRACE(stage);
        Pipeline pipeline(200);
        pipeline.failAt = 37;
        pipeline.failIn = stage;
        OrderedJobs<TestJob> run(pipeline.Stages());
        // Run returns the index of the failed job. Later jobs may already have been read or coded
        // by then, but they must not be written.
        EXPECT_EQ(run.Run(threads, [] {}), 37);
        // A job that fails in the writer has been written itself.
        EXPECT_EQ(pipeline.Written(), Upto(stage == 2 ? 38 : 37));
        EXPECT_TRUE(pipeline.Intact());
    }
}

TEST_P(OrderedJobsTest, AStopEndsTheRunWithinTheJobsInFlight)
{
    const unsigned threads = GetParam();
    Pipeline pipeline(1000000);
    pipeline.stopAt = 20;
    OrderedJobs<TestJob> run(pipeline.Stages());
    const auto start = std::chrono::steady_clock::now();
    // Which index comes back depends on when the stop is noticed, so the test asks only that the
    // run did not end normally.
    EXPECT_NE(run.Run(threads, [] {}), OrderedJobs<TestJob>::None);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    const auto written = pipeline.Written();
    // Jobs 0 to 20 make 21; beyond them only jobs already in flight may still be written.
    EXPECT_LE(written.size(), 21 + OrderedJobs<TestJob>::InFlight(threads));
    // However many were written, they are the first ones, without a gap.
    EXPECT_EQ(written, Upto(static_cast<std::int64_t>(written.size())));
}

TEST_P(OrderedJobsTest, WhatAStageThrowsReachesTheCallerOnceEveryThreadEnded)
{
    const unsigned threads = GetParam();
    Pipeline pipeline(200);
    pipeline.throwAt = 37;
    OrderedJobs<TestJob> run(pipeline.Stages());
    // The coder may throw on a thread other than the caller's, so Run has to carry the exception
    // over.
    EXPECT_THROW(run.Run(threads, [] {}), std::runtime_error);
    EXPECT_EQ(pipeline.Written(), Upto(37));
    EXPECT_TRUE(pipeline.Intact());
}

// Job 0's coder stands for a preempted thread: it holds on until the other
// threads have coded about two jobs each beyond it, or 10 s have gone.
TEST_P(OrderedJobsTest, ALateJobLeavesTheOtherThreadsCoding)
{
    const unsigned threads = GetParam();
    // Alone, job 0 would wait its full 10 s for coders that cannot run.
    if (threads < 2)
        GTEST_SKIP() << "one thread runs the jobs one after the other";
    // With 8 threads 8 + 8 = 16 jobs, with 32 threads 32 + 16 = 48.
    const std::int64_t others = threads + std::min<std::int64_t>(threads, 16);
    std::mutex mutex;
    std::condition_variable changed;
    std::int64_t coded = 0;
    std::int64_t beside = -1;  // coded while job 0 held on
    std::vector<std::int64_t> written;
    // The reader marks index 100 as the last, so the run has 101 jobs. The comma expression sets
    // the flag and then returns true for success.
    std::vector<Stage<TestJob>> stages {
        {true, [](TestJob& job) { return job.last = job.index == 100, true; }},
        {false,
         [&](TestJob& job) {
             std::unique_lock lock(mutex);
             if (job.index == 0) {
                 // Waiting releases the mutex, so the other coders can go on counting. After a
                 // timeout `coded` is still below `others`, and the check of `beside` fails.
                 changed.wait_for(lock, std::chrono::seconds(10), [&] { return coded >= others; });
                 beside = coded;
             } else
                 ++coded;
             changed.notify_all();
             return true;
         }},
        {true, [&](TestJob& job) { return written.push_back(job.index), true; }},
    };
    OrderedJobs<TestJob> run(std::move(stages));
    EXPECT_EQ(run.Run(threads, [] {}), OrderedJobs<TestJob>::None);
    EXPECT_GE(beside, others);
    EXPECT_EQ(written, Upto(101));
}

INSTANTIATE_TEST_SUITE_P(Threads, OrderedJobsTest, ::testing::Values(1u, 2u, 3u, 8u, 32u),
                         [](const auto& info) { return std::string("T").append(std::to_string(info.param)); });

TEST(ThreadCount, DefaultsToTheCoresThisProcessMayRunOn)
{
    cpu_set_t saved;
    ASSERT_EQ(::sched_getaffinity(0, sizeof saved, &saved), 0);
    const auto allowed = static_cast<unsigned>(CPU_COUNT(&saved));
    // As many as the load leaves free, at least half.
    EXPECT_LE(ThreadCount(0), std::min(allowed, MaxThreads));
    // Half is rounded up: 15 allowed cores give at least 8 threads.
    EXPECT_GE(ThreadCount(0), std::min((allowed + 1) / 2, MaxThreads));
    // Down to the first allowed core alone.
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &saved)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(ThreadCount(0), 1u);
    // A count asked for outright is not cut to the cores: 5 stays 5 on a single core, and only
    // MaxThreads limits it.
    EXPECT_EQ(ThreadCount(5), 5u);
    EXPECT_EQ(ThreadCount(1000), MaxThreads);
    // Later tests in this process need the full set of cores back.
    ASSERT_EQ(::sched_setaffinity(0, sizeof saved, &saved), 0);
}

TEST(DefaultThreads, TheCoresTheLoadLeavesFreeAndAtLeastHalf)
{
    // The load is taken off in whole cores: 0.4 takes none, and 3.6 takes 4, so 15 becomes 11. A
    // load of 14 would leave 1, which is raised to half of 15 rounded up, 8. A negative load
    // counts as none, and zero cores still give one thread.
    struct Case {
        unsigned allowed;
        double load;
        unsigned threads;
    } cases[] = {
        {15, 0.0, 15}, {15, -1.0, 15}, {15, 0.4, 15}, {15, 3.6, 11}, {15, 7.0, 8},
        {15, 14.0, 8}, {15, 40.0, 8}, {16, 40.0, 8}, {2, 1.6, 1}, {1, 5.0, 1}, {0, 0.0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.allowed << " cores, load " << c.load);
        EXPECT_EQ(DefaultThreads(c.allowed, c.load), c.threads);
    }
}

} // namespace
} // namespace zarn::stream
