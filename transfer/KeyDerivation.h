#pragma once
// The slow key derivation of method 3, run where a stop ends it at once: on a
// thread of its own while the calling thread waits for it in short spells,
// checking for a stop (platform::StopRequested) and calling the wait hook (the
// dialog draws its windows there). A derivation touches no file; one left
// behind by a stop ends on its own, its memory wiped.

#include <array>
#include <cstdint>
#include <span>

#include "codec/Encryption.h"

namespace zarn {

enum class Derivation { Done, NoMemory, Stopped };

[[nodiscard]] Derivation DeriveKeyUnlessStopped(std::span<const std::uint8_t> passphrase,
                                                const std::array<std::uint8_t, KdfSaltSize>& salt, KdfCost cost,
                                                SecretBytes& key);

// Called on the waiting thread every few milliseconds while a derivation runs.
using WaitHook = void (*)();
void SetDerivationWait(WaitHook hook);

} // namespace zarn
