#pragma once
// The file keys of an encrypting batch, derived side by side: a derivation
// takes one core and its memlimit for about a second, so a batch of sources
// runs as many at once as the cores and the free memory allow, ahead of the
// sources that use them.

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "codec/Encryption.h"
#include "transfer/Failure.h"
#include "transfer/TransferRequest.h"

namespace zarn::cli {

class KeyStock {
public:
    KeyStock() = default;
    ~KeyStock();  // waits for the derivations under way; starts no more
    KeyStock(const KeyStock&) = delete;
    KeyStock& operator=(const KeyStock&) = delete;

    // How many derivations of `cost` may run at once on `threads` threads
    // (0: every core) with the memory free now; at least 1.
    static unsigned SideBySide(KdfCost cost, unsigned threads);

    // Starts deriving `count` keys for `passphrase` (copied to secret memory),
    // `parallel` at a time. Does nothing when started before.
    void Start(std::string_view passphrase, std::size_t count, unsigned parallel);
    bool Started() const { return started_; }

    // The next key in order, waited for; nullptr when none is left or its
    // memory ran short (the run derives its own), or with `fault` set when a
    // stop came.
    std::shared_ptr<const MadeKey> Take(Failure& fault);

private:
    void Work();

    struct Slot {
        bool done = false;
        Failure fault = Failure::None;
        std::shared_ptr<MadeKey> key;
    };
    bool started_ = false;
    SecretBytes passphrase_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<Slot> slots_;
    std::size_t nextToMake_ = 0;
    std::size_t nextToTake_ = 0;
    bool closing_ = false;
    std::vector<std::thread> workers_;
};

} // namespace zarn::cli
