#pragma once
// While it lives, method 3 writes with libsodium's least key-derivation cost,
// so tests of encryption run in milliseconds; the cost in use before comes back
// when it goes, also after a failed assertion.

#include "codec/Encryption.h"

namespace zarn::test {

class CheapKdf {
public:
    CheapKdf() : previous_(WriteKdfCost()) { SetWriteKdfCost(LeastKdfCost); }
    ~CheapKdf() { SetWriteKdfCost(previous_); }
    CheapKdf(const CheapKdf&) = delete;
    CheapKdf& operator=(const CheapKdf&) = delete;

private:
    KdfCost previous_;
};

} // namespace zarn::test
