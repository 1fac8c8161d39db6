#include "transfer/Scrambler.h"

#include <algorithm>
#include <array>
#include <vector>

#include "codec/Constants.h"
#include "codec/Generator.h"
#include "transfer/MessageBox.h"
#include "transfer/Failure.h"
#include "transfer/StepFrame.h"

namespace zarn {

namespace {


// The key's high word stays; the salt goes into the low word.
void SeedFromKey(const std::string& passphrase, std::uint16_t salt)
{
    RandomSeed = PassphraseKey(passphrase) ^ salt;
}

// XORs the next `total` bytes of the source with the keystream, chunk by
// chunk, into the destination.
bool XorChunks(StepFrame& frame, std::vector<unsigned char>& buffer, std::int64_t total)
{
    for (std::int64_t done = 0; done < total;) {
        auto want = static_cast<std::size_t>(std::min<std::int64_t>(ChunkSize, total - done));
        std::size_t n = 0;
        if (!frame.ReadChunk(buffer.data(), want, n))
            return false;
        XorWithDraws({buffer.data(), n});
        if (!frame.Write(buffer.data(), n))
            return false;
        done += static_cast<std::int64_t>(n);
        frame.Host().SetPosition(done);
    }
    return true;
}

} // namespace

std::uint32_t PassphraseKey(const std::string& passphrase)
{
    std::uint32_t key = 0;
    for (char c : passphrase) {
        if (c == '\0')
            break;
        key = (key << 2) ^ static_cast<unsigned char>(c);
    }
    return key;
}

bool ScrambleFile(StepHost& host, const std::string& source, const std::string& destination,
                  const std::string& passphrase, std::uint16_t& saltOut)
{
    StepFrame frame(host, ScrambleText);
    std::vector<unsigned char> buffer(BufferSize);
    if (!frame.Open(source, destination))
        return false;
    std::int64_t total = frame.SourceSize();
    if (total < 0)
        return false;
    host.SetTotal(total);

    saltOut = static_cast<std::uint16_t>(RandomBelow(65530) + 1);
    SeedFromKey(passphrase, saltOut);
    std::array<unsigned char, ScrambleCheckSize> check {};
    for (auto& b : check)
        b = static_cast<unsigned char>(RandomBelow(256));
    return frame.Write(check.data(), check.size()) && XorChunks(frame, buffer, total) && frame.Finish();
}

bool DescrambleFile(StepHost& host, const std::string& source, const std::string& destination,
                    const std::string& passphrase, std::uint16_t salt)
{
    StepFrame frame(host, DescrambleText);
    std::vector<unsigned char> buffer(BufferSize);
    if (!frame.Open(source, destination))
        return false;
    std::int64_t whole = frame.SourceSize();
    if (whole < 0)
        return false;
    std::int64_t total = std::max<std::int64_t>(whole - static_cast<std::int64_t>(ScrambleCheckSize), 0);
    host.SetTotal(total);

    SeedFromKey(passphrase, salt);
    // A source too short for the check bytes fails here as a read error.
    std::array<unsigned char, ScrambleCheckSize> check {};
    if (!frame.ReadExactly(check.data(), check.size()))
        return false;
    for (unsigned char b : check) {
        if (RandomBelow(256) != b) {
            ShowFailure(host, Failure::WrongPassphrase, source, destination);
            return false;
        }
    }
    return XorChunks(frame, buffer, total) && frame.Finish();
}

} // namespace zarn
