#pragma once
// How much memory the system can give without swapping.

#include <cstdint>

namespace zarn::platform {

// Bytes available now (Linux: MemAvailable), 0 when it cannot be told.
std::uint64_t AvailableMemory();

} // namespace zarn::platform
