#pragma once
// What an encode or decode run is asked to do, and what came of it. The dialog
// fills a request from its items, zarn-cli from its command line; the runs read
// nothing else from their front end.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "codec/Recipients.h"
#include "transfer/Names.h"

namespace zarn {

// How the data is protected: not at all, by the scrambler, or encrypted.
enum class Protection { None, Scramble, Encrypt };

// A file key derived ahead for encoding, and the prefix bytes that go before
// the stream header (the salt and the cost it was derived with).
struct MadeKey {
    SecretBytes key;
    std::vector<std::uint8_t> keyPart;
};

struct TransferRequest {
    std::string source;
    std::string destination;
    std::string passphrase;  // empty: no protection when encoding
    std::string message;
    bool compress = true;
    bool uuencode = false;
    Protection protection = Protection::Scramble;  // used when a passphrase is given
    bool askHeader = false;        // ask the header question through a message box
    bool headerAnswer = true;      // otherwise the answer to it
    bool overwrite = false;        // consent to replace an existing destination
    bool storesNoName = false;     // the header stores an empty name (a source without one)
    NameCut nameCut = NameCut::FirstBytes;  // of the stored name and the begin line's
    // Called once the passphrase is turned into a key or a generator seed and
    // read no more, so the caller can wipe it (and every copy) at once.
    std::function<void()> passphraseTaken;

    void PassphraseTaken() const
    {
        if (passphraseTaken)
            passphraseTaken();
    }
    // Encrypting to public keys (method 4) in place of a passphrase, and
    // decrypting with identities; a file key already found for this source.
    std::vector<PublicKey> recipients;
    std::shared_ptr<const std::vector<KeyPair>> identities;
    std::shared_ptr<const SecretBytes> fileKey;
    // Encoding with a passphrase: a file key and its prefix derived ahead (a
    // batch derives side by side); none: derived when the run needs it.
    std::shared_ptr<const MadeKey> madeKey;
};


enum class TransferOutcome { Successful, Failed, Interrupted };

} // namespace zarn
