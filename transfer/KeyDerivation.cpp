/*
 * Runs a key derivation on a detached thread while the caller polls for its result, a stop or a
 * turn of the wait hook. Both sides hold the same Work, whose mutex guards the result and the done
 * flag.
 */
#include "transfer/KeyDerivation.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/Interrupt.h"

namespace zarn {
namespace {

std::atomic<WaitHook> waitHook {nullptr};

// Owned by the waiting call and the deriving thread together.
struct Work {
    // A copy, because after a stop the caller's bytes may be gone while the thread still reads
    // them.
    SecretBytes passphrase;
    std::array<std::uint8_t, KdfSaltSize> salt {};
    KdfCost cost;
    SecretBytes key;
    bool derived = false;
    bool done = false;
    std::mutex mutex;
    std::condition_variable finished;
};

} // namespace

void SetDerivationWait(WaitHook hook) { waitHook.store(hook); }

Derivation DeriveKeyUnlessStopped(std::span<const std::uint8_t> passphrase,
                                  const std::array<std::uint8_t, KdfSaltSize>& salt, KdfCost cost, SecretBytes& key)
{
    if (platform::StopRequested())
        return Derivation::Stopped;
    auto work = std::make_shared<Work>();
    work->passphrase = SecretBytes(passphrase.size());
    if (!work->passphrase.Valid())
        return Derivation::NoMemory;
    if (!passphrase.empty())
        std::memcpy(work->passphrase.Data(), passphrase.data(), passphrase.size());
    work->salt = salt;
    work->cost = cost;
    try {
        std::thread([work] {
            SecretBytes derived;
            // Derived without the lock, so the caller can keep polling meanwhile; only handing
            // over the result needs it.
            const bool ok = DeriveKey(work->passphrase.View(), work->salt, work->cost, derived);
            std::lock_guard lock(work->mutex);
            work->key = std::move(derived);
            work->derived = ok;
            work->done = true;
            work->finished.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // With no thread to be had, the derivation runs right here, and a stop cannot cut it
        // short.
        return DeriveKey(passphrase, salt, cost, key) ? Derivation::Done : Derivation::NoMemory;
    }
    std::unique_lock lock(work->mutex);
    while (!work->done) {
        if (platform::StopRequested())
            return Derivation::Stopped;
        work->finished.wait_for(lock, std::chrono::milliseconds(20));
        if (WaitHook hook = waitHook.load(); hook != nullptr && !work->done) {
            // The hook may take its time, so the lock is released to let the thread deliver its
            // result.
            lock.unlock();
            hook();
            lock.lock();
        }
    }
    if (!work->derived)
        return Derivation::NoMemory;
    key = std::move(work->key);
    return Derivation::Done;
}

} // namespace zarn
