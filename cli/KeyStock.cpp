/*
 * Worker threads derive file keys ahead of need into numbered slots, and Take hands them out in
 * slot order, whichever derivation ends first. Start fixes the number of slots before a thread
 * runs, so references into the vector stay good. The mutex guards the slot contents, the next slot
 * to make and the closing flag; the condition variable tells a waiting Take that some slot is
 * done.
 */
#include "cli/KeyStock.h"

#include <algorithm>
#include <chrono>

#include "platform/Interrupt.h"
#include "platform/Memory.h"
#include "transfer/FileKeys.h"
#include "transfer/StreamRun.h"

namespace zarn::cli {

KeyStock::~KeyStock()
{
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    // The lock is released before joining, because a worker needs it to store its result and to
    // see the flag.
    for (std::thread& worker : workers_)
        worker.join();
}

unsigned KeyStock::SideBySide(KdfCost cost, unsigned threads)
{
    const unsigned cores = stream::ThreadCount(threads);
    const std::uint64_t each = static_cast<std::uint64_t>(cost.memlimitKiB) * 1024;
    // Three quarters of what is free, so the batch itself never drives the system into swap.
    const std::uint64_t room = platform::AvailableMemory() / 4 * 3;
    // With 8 cores, 1 GiB a derivation and 4 GiB free, the room is 3 GiB and three run at once. A
    // cost of zero is left to the cores alone, which avoids dividing by zero.
    const std::uint64_t byMemory = each == 0 ? cores : room / each;
    return static_cast<unsigned>(std::max<std::uint64_t>(1, std::min<std::uint64_t>(cores, byMemory)));
}

void KeyStock::Start(std::string_view passphrase, std::size_t count, unsigned parallel)
{
    if (started_)
        return;
    started_ = true;
    passphrase_ = SecretBytes::From(passphrase);
    // The stock still counts as started here, but has no slots, so Take returns nullptr without a
    // fault.
    if (!passphrase_.Valid() || count == 0)
        return;
    slots_.resize(count);
    const std::size_t workers = std::min<std::size_t>(std::max(1u, parallel), count);
    for (std::size_t i = 0; i < workers; ++i)
        workers_.emplace_back(&KeyStock::Work, this);
}

void KeyStock::Work()
{
    for (;;) {
        std::size_t index = 0;
        {
            std::lock_guard lock(mutex_);
            if (closing_ || nextToMake_ == slots_.size())
                return;
            index = nextToMake_++;
        }
        auto made = std::make_shared<MadeKey>();
        FileKeys keys;
        keys.passphrase = std::string_view(reinterpret_cast<const char*>(passphrase_.Data()), passphrase_.Size());
        // Derived outside the lock, or the workers would run one after another.
        const Failure fault = MakeFileKey(keys, made->key, made->keyPart);
        {
            std::lock_guard lock(mutex_);
            slots_[index].done = true;
            slots_[index].fault = fault;
            if (fault == Failure::None)
                slots_[index].key = std::move(made);
        }
        ready_.notify_all();
    }
}

std::shared_ptr<const MadeKey> KeyStock::Take(Failure& fault)
{
    fault = Failure::None;
    std::unique_lock lock(mutex_);
    if (nextToTake_ >= slots_.size())
        return nullptr;
    // The slot is used up before the wait, so a Take that is interrupted does not get it again.
    Slot& slot = slots_[nextToTake_++];
    // A stop ends the wait at once; the derivations see it too and end.
    while (!slot.done) {
        if (platform::StopRequested()) {
            fault = Failure::Interrupted;
            return nullptr;
        }
        // A stop does not signal the condition, so the wait wakes every 20 ms to look for one.
        ready_.wait_for(lock, std::chrono::milliseconds(20));
    }
    // Memory that ran short beside the others may still serve one derivation alone.
    fault = slot.fault == Failure::NoMemory ? Failure::None : slot.fault;
    return std::move(slot.key);
}

} // namespace zarn::cli
