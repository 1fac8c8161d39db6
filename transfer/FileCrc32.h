#pragma once
// The CRC-32 of a whole file, read through the platform layer.

#include <cstdint>
#include <string>

#include "transfer/StepHost.h"

namespace zarn {

// The CRC-32 of the whole file `name`; reports a failed open or read. No progress box.
[[nodiscard]] bool FileCrc32(StepHost& host, const std::string& name, std::uint32_t& crcOut);

} // namespace zarn
