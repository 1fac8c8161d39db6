#pragma once
// libsodium's random bytes drawn from a fixed seed while one of these lives,
// so that two encryptions of the same input give the same bytes. Reset()
// starts the draws again from the beginning.

#include <cstdint>
#include <cstring>
#include <sodium.h>

namespace zarn::test {

class FixedRandomness {
public:
    FixedRandomness()
    {
        // Initialised first: the initialisation draws bytes of its own.
        if (sodium_init() < 0)
            return;
        Reset();
        randombytes_set_implementation(&fixed_);
    }
    ~FixedRandomness() { randombytes_set_implementation(&randombytes_sysrandom_implementation); }
    FixedRandomness(const FixedRandomness&) = delete;
    FixedRandomness& operator=(const FixedRandomness&) = delete;

    static void Reset() { draws_ = 0; }

private:
    static const char* Name() { return "fixed"; }
    static void Buf(void* const buf, const std::size_t size)
    {
        unsigned char seed[randombytes_SEEDBYTES] {};
        ++draws_;
        std::memcpy(seed, &draws_, sizeof draws_);
        randombytes_buf_deterministic(buf, size, seed);
    }
    static std::uint32_t Random()
    {
        std::uint32_t value = 0;
        Buf(&value, sizeof value);
        return value;
    }

    static inline std::uint64_t draws_ = 0;
    static inline randombytes_implementation fixed_ {&Name, &Random, nullptr, nullptr, &Buf, nullptr};
};

} // namespace zarn::test
