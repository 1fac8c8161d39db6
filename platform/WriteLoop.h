#pragma once
// Stores a whole buffer through a system call that may store only part of it.

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace zarn::platform {

struct Written {
    std::size_t count = 0;  // the bytes stored
    bool failed = false;    // a call failed (errno tells why); else one stored nothing

    // As a file write reports it: -1 when a call failed before a byte was stored.
    std::int64_t Result() const { return count == 0 && failed ? -1 : static_cast<std::int64_t>(count); }
};

// Calls `writeSome(data, count)` (the count stored, or below 0 with errno set)
// on what is left until all `count` bytes are stored or a call stores nothing,
// going on after an interrupted call.
template <class WriteSome>
Written WriteLoop(const void* data, std::size_t count, WriteSome writeSome)
{
    auto* p = static_cast<const char*>(data);
    Written written;
    while (written.count < count) {
        const auto n = writeSome(p + written.count, count - written.count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            written.failed = n < 0;
            break;
        }
        written.count += static_cast<std::size_t>(n);
    }
    return written;
}

} // namespace zarn::platform
