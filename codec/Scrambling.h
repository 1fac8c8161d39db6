#pragma once
// The scrambler as a framer over memory. Scrambled data is four check bytes,
// then each data byte XOR the next RandomBelow(256), all drawn after seeding
// the generator with PassphraseKey XOR salt; the salt (1 to 65530) is drawn
// first from the generator as it stands.
//
// Typical use (encoding):
//     Scrambler s = Scrambler::Begin(PassphraseKey(passphrase));   // draws salt and check bytes
//     write s.Check(); then for each piece: s.Update(piece); write piece;
//     s.End();                                                     // the generator as the draws leave it
// Decoding:
//     Scrambler s = Scrambler::ForSalt(key, salt);
//     if (!s.CheckMatches(checkBytes)) ... wrong passphrase ...
//     s.Update(piece) ...; s.End();

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace zarn {

// The check bytes in front of the scrambled data.
inline constexpr std::size_t ScrambleCheckSize = 4;

// The passphrase's key: each byte up to the first zero shifted in, key = key << 2 ^ byte.
std::uint32_t PassphraseKey(const std::string& passphrase);

class Scrambler {
public:
    // Draws the salt from the generator, seeds it from `key` and the salt,
    // and draws the check bytes.
    [[nodiscard]] static Scrambler Begin(std::uint32_t key);
    // Seeds from `key` and the stored `salt`; the check bytes are still to be compared.
    [[nodiscard]] static Scrambler ForSalt(std::uint32_t key, std::uint16_t salt);

    std::uint16_t Salt() const { return salt_; }
    const std::array<unsigned char, ScrambleCheckSize>& Check() const { return check_; }

    // Draws one byte for each of `check` in turn while they match; true when
    // all four do. The data follows the draws of a matching check.
    [[nodiscard]] bool CheckMatches(std::span<const unsigned char> check);

    // XORs `bytes` with the keystream from where the last Update ended.
    void Update(std::span<unsigned char> bytes);
    // XORs `bytes` with the keystream at `offset` of the data; leaves the
    // framer as it is, so jobs may call it at once from several threads.
    void UpdateAt(std::uint64_t offset, std::span<unsigned char> bytes) const;
    // The generator's state after `offset` bytes of data.
    std::uint32_t StateAt(std::uint64_t offset) const;
    // The generator's state after the draws so far.
    std::uint32_t State() const { return seed_; }
    // Leaves the program's generator where the draws so far leave it.
    void End() const;

private:
    std::uint16_t salt_ = 0;
    std::array<unsigned char, ScrambleCheckSize> check_ {};
    std::uint32_t dataSeed_ = 0;  // before the first data byte
    std::uint32_t seed_ = 0;      // after the last draw
};

} // namespace zarn
