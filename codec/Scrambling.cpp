/*
 * XORs data with draws from the program's random generator, restarted from a passphrase key and a
 * salt. That generator has one global state, RandomSeed, so Begin and CheckMatches borrow it and
 * put it back, while End deliberately leaves it advanced.
 */
#include "codec/Scrambling.h"

#include "codec/Generator.h"

namespace zarn {

std::uint32_t PassphraseKey(const std::string& passphrase)
{
    std::uint32_t key = 0;
    for (char c : passphrase) {
        if (c == '\0')
            break;
        // "AB" gives 41h, then 104h ^ 42h = 146h. The key has 32 bits, so a character's bits are
        // gone after 16 more characters.
        key = (key << 2) ^ static_cast<unsigned char>(c);
    }
    return key;
}

Scrambler Scrambler::Begin(std::uint32_t key)
{
    const auto salt = static_cast<std::uint16_t>(RandomBelow(65530) + 1);
    Scrambler s = ForSalt(key, salt);
    // Saved after the salt was drawn: that draw stays spent, while the check draws are undone
    // here.
    const std::uint32_t kept = RandomSeed;
    // The key's high word stays; the salt goes into the low word.
    RandomSeed = s.seed_;
    for (auto& b : s.check_)
        b = static_cast<unsigned char>(RandomBelow(256));
    s.seed_ = s.dataSeed_ = RandomSeed;
    RandomSeed = kept;
    return s;
}

Scrambler Scrambler::ForSalt(std::uint32_t key, std::uint16_t salt)
{
    Scrambler s;
    s.salt_ = salt;
    s.seed_ = s.dataSeed_ = key ^ salt;
    return s;
}

bool Scrambler::CheckMatches(std::span<const unsigned char> check)
{
    const std::uint32_t kept = RandomSeed;
    RandomSeed = seed_;
    bool matches = check.size() == ScrambleCheckSize;
    for (std::size_t i = 0; matches && i < check.size(); ++i)
        matches = RandomBelow(256) == check[i];
    // A mismatch also moves the state, so another passphrase needs a new Scrambler from ForSalt.
    seed_ = RandomSeed;
    RandomSeed = kept;
    dataSeed_ = seed_;
    return matches;
}

void Scrambler::Update(std::span<unsigned char> bytes) { seed_ = XorWithDrawsFrom(seed_, bytes); }

void Scrambler::UpdateAt(std::uint64_t offset, std::span<unsigned char> bytes) const
{
    (void)XorWithDrawsFrom(StateAt(offset), bytes);
}

std::uint32_t Scrambler::StateAt(std::uint64_t offset) const { return SeedAfter(dataSeed_, offset); }

void Scrambler::End() const { RandomSeed = seed_; }

} // namespace zarn
