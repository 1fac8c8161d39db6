#pragma once
// What --rm needs before it erases a source: the data of a file read back
// and summed, and whether overwriting can erase on the file's file system.

#include <array>
#include <optional>
#include <string>

#include "cli/Console.h"
#include "cli/ConsoleHost.h"

namespace zarn::cli {

// How a file's data is taken: its bytes as they are; uudecoded when it is
// uuencoded (what encode reads); or decoded as decode does.
enum class DataOf { Bytes, Uudecoded, Decoded };

using DataDigest = std::array<unsigned char, 32>;

// The BLAKE2b digest of the data of `path`; nothing after a failure said
// through `host`. `passphrase` opens a scrambled or encrypted file.
std::optional<DataDigest> DigestOf(const std::string& path, DataOf what, const std::string& passphrase,
                                   Console& console, ConsoleHost& host, unsigned threads);

} // namespace zarn::cli
