#pragma once
// The perform command's checks on a destination, for the dialog and zarn-cli alike.

#include <cstdint>
#include <string>

namespace zarn {

// The refusal of `destination` for `source`, a text shown under OopsCaption:
// NoDestinationText for an empty name, SameNamesText for the source itself
// under any name (the final copy would truncate what it reads); 0 otherwise.
std::uint16_t DestinationRefusal(const std::string& source, const std::string& destination);

// What a destination name holds now (the entry itself, a link not followed).
enum class TakenBy {
    Nothing,
    Folder,
    // A FIFO, a terminal, /dev/null or a socket: written directly, never replaced.
    Stream,
    // A file, a link or anything else: replaced only with consent.
    File,
};
TakenBy DestinationTakenBy(const std::string& destination);

} // namespace zarn
