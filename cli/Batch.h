#pragma once
// What the runs of one command share: the options, the console, the
// passphrase read once, and the outputs written so far.

#include <memory>
#include <string>
#include <cstdint>
#include <utility>
#include <vector>

#include "cli/Console.h"
#include "cli/KeyStock.h"
#include "cli/Options.h"
#include "cli/Passphrase.h"
#include "codec/Recipients.h"

namespace zarn::cli {

// The files a command has written, by name and by device and inode, so that
// no later output of the same command replaces one of them.
class WrittenFiles {
public:
    void Add(const std::string& qualified);
    // True when `qualified` names, or leads to, a file written before.
    bool Has(const std::string& qualified) const;

private:
    std::vector<std::string> names_;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> files_;
};

struct Batch {
    Batch(const Options& o, Console& c) : options(o), console(c), passphrase(o, c) {}
    const Options& options;
    Console& console;
    CommandPassphrase passphrase;
    WrittenFiles written;
    // Whether a source used the passphrase or the identities (-i), and the
    // unprotected sources they were given for in vain.
    bool passphraseUsed = false;
    bool identitiesUsed = false;
    // The identities that open files encrypted to recipients, loaded once.
    std::shared_ptr<const std::vector<KeyPair>> identities;
    std::vector<std::string> unprotected;
    // The sources not yet begun, this one included, and the keys derived for them ahead.
    std::size_t remaining = 0;
    KeyStock keys;
};

} // namespace zarn::cli
