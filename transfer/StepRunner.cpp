#include "transfer/StepRunner.h"

#include <algorithm>
#include <atomic>

#include "codec/Constants.h"
#include "platform/Interrupt.h"
#include "transfer/StreamRun.h"

namespace zarn {
namespace {
std::atomic<unsigned> Threads {0};

// Reads of BufferSize a copy's job holds.
constexpr std::size_t CopyJobChunks = 32;

struct CopyJob : stream::JobBase {
    std::vector<unsigned char> bytes;  // a BufferSize slot for each read
    std::vector<std::size_t> sizes;    // bytes each read got
    StepRunner::Read end = StepRunner::Read::Done;
};
} // namespace

void SetStepThreads(unsigned threads) { Threads = threads; }
unsigned StepThreads()
{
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
        std::lock_guard lock(mutex_);
        positions.swap(positions_);
        calls.swap(calls_);
    }
    std::size_t done = 0;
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
    Publish();
    Release();
    std::lock_guard lock(mutex_);
    held_ = turnHeld_ = false;
}

void HeldHost::Later(std::function<void(StepHost&)> call)
{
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

bool StepRunner::Ended(Read end)
{
    if (end == Read::Failed)
        held_.ReportReadError(frame_.SourceName());
    return end == Read::Done;
}

bool CopyChunks(StepRunner& runner, std::int64_t size, const std::function<bool(const void*, std::size_t)>& write)
{
    std::int64_t read = 0;
    auto readChunks = [&](CopyJob& job) {
        job.bytes.resize(CopyJobChunks * BufferSize);
        job.sizes.clear();
        job.end = StepRunner::Read::Done;
        while (read < size && job.sizes.size() < CopyJobChunks) {
            const auto want = static_cast<std::size_t>(std::min<std::int64_t>(BufferSize, size - read));
            std::size_t got = 0;
            job.end = runner.ReadChunk(job.bytes.data() + job.sizes.size() * BufferSize, want, got);
            if (job.end != StepRunner::Read::Done)
                break;
            job.sizes.push_back(got);
            read += static_cast<std::int64_t>(got);
        }
        job.last = read >= size || job.end != StepRunner::Read::Done;
        return true;
    };
    std::int64_t done = 0;
    auto writeChunks = [&](CopyJob& job) {
        for (std::size_t k = 0; k < job.sizes.size(); ++k) {
            if (!write(job.bytes.data() + k * BufferSize, job.sizes[k]))
                return false;
            done += static_cast<std::int64_t>(job.sizes[k]);
            runner.Host().SetPosition(done);
        }
        return runner.Ended(job.end);
    };
    return runner.Run<CopyJob>(readChunks, [](CopyJob&) { return true; }, writeChunks);
}

bool CopyChunks(StepRunner& runner, std::int64_t size)
{
    StepFrame& frame = runner.Frame();
    return CopyChunks(runner, size, [&frame](const void* bytes, std::size_t n) { return frame.Write(bytes, n); });
}

} // namespace zarn
