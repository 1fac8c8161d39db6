#pragma once
// Descriptors: the standard input and outputs, pipes and devices read as
// they come, and an owner that closes one exactly once.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace zarn::platform {

inline constexpr int StandardInput = 0;
inline constexpr int StandardOutput = 1;
inline constexpr int StandardError = 2;

// Closes `fd`; false when the close reported an error.
bool CloseDescriptor(int fd);

class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(other.Release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        if (this != &other) {
            Reset();
            fd_ = other.Release();
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { Reset(); }

    bool IsOpen() const { return fd_ >= 0; }
    int Get() const { return fd_; }
    // Gives the descriptor up without closing it.
    int Release() { return std::exchange(fd_, -1); }
    void Reset()
    {
        if (fd_ >= 0)
            CloseDescriptor(std::exchange(fd_, -1));
    }

private:
    int fd_ = -1;
};

// Opens `path` for reading as it comes (a pipe waits for its writer); -1 on
// failure, FailureReason() telling why.
int OpenDescriptor(const std::string& path);

// Opens `path` for appending, made with mode 0600 when new, never through a
// symbolic link; -1 on failure, FailureReason() telling why.
int OpenForAppending(const std::string& path);

// True when `fd` is a terminal.
bool IsTerminal(int fd);

// Reads up to `count` bytes, going on after an interrupted call: the count,
// 0 at the end, -1 on failure (FailureReason() set).
std::int64_t ReadDescriptor(int fd, void* buffer, std::size_t count);
// Writes all `count` bytes, going on after an interrupted call; false on
// failure, FailureReason() telling why.
bool WriteDescriptor(int fd, const void* data, std::size_t count);
// True when `reason` says that the reader of a pipe has gone.
inline bool IsBrokenPipe(int reason) { return reason == EPIPE; }

// The position of a regular file opened without appending, from which
// writes at offsets may go (WriteAt); -1 for anything else.
std::int64_t PositionForWritesAt(int fd);
// Writes `count` bytes at `offset` of the file, the position unchanged.
bool WriteAt(int fd, const void* data, std::size_t count, std::int64_t offset);

} // namespace zarn::platform
