#pragma once
// Where a streamed transfer reads from and writes to. The engine reads an
// Input in large pieces and writes an Output in large pieces; neither knows
// what stands behind them (a file, a pipe, a terminal, memory, or a new file
// that replaces the destination at the end).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "codec/Encryption.h"
#include "platform/Files.h"

namespace zarn::stream {

// The smallest piece asked of a read or given to a write.
inline constexpr std::size_t IoSize = 256 * 1024;

class Input {
public:
    virtual ~Input() = default;
    // Reads 1 to `count` bytes; 0 at the end, -1 after a failed read.
    [[nodiscard]] virtual std::int64_t Read(void* buffer, std::size_t count) = 0;
    // The bytes the input holds in all, or -1 when unknown (a pipe).
    virtual std::int64_t Size() const { return -1; }
    // True when the input takes reads at offsets (ReadAt) from several
    // threads at once: a regular file of a known Size(), not a pipe or a terminal.
    virtual bool ReadsAt() { return false; }
    // Reads `count` bytes at `offset` from the input's start, fewer only at
    // its end; -1 after a failed read. A run that reads at offsets reads
    // nothing else.
    [[nodiscard]] virtual std::int64_t ReadAt(std::int64_t /*offset*/, void* /*buffer*/, std::size_t /*count*/)
    {
        return -1;
    }
    // The name shown in a read error.
    virtual const std::string& Name() const = 0;
};

class Output {
public:
    virtual ~Output() = default;
    // Stores all of `bytes`; false when the write failed.
    [[nodiscard]] virtual bool Write(std::span<const unsigned char> bytes) = 0;
    // Writes `bytes` again at `offset`, over bytes written before; false when
    // the output cannot go back (a pipe) or the write failed.
    [[nodiscard]] virtual bool Rewrite(std::int64_t /*offset*/, std::span<const unsigned char> /*bytes*/)
    {
        return false;
    }
    // True when the output takes writes at offsets (WriteAt) from several
    // threads at once: a regular file, not a pipe, terminal or device.
    virtual bool WritesAt() { return false; }
    // Stores all of `bytes` at `offset` from the output's start, while other
    // threads write elsewhere; false when the write failed. A run that writes
    // at offsets writes nothing else.
    [[nodiscard]] virtual bool WriteAt(std::int64_t /*offset*/, std::span<const unsigned char> /*bytes*/)
    {
        return false;
    }
    // Every byte before `end` was stored by WriteAt; called with `end` rising.
    virtual void WrittenTo(std::int64_t /*end*/) {}
    // The name shown in a write error.
    virtual const std::string& Name() const = 0;
};

// An open file or descriptor of the platform layer (not owned), read from
// its current position.
class HandleInput final : public Input {
public:
    HandleInput(platform::Handle handle, std::string name, std::int64_t size = -1)
        : handle_(handle), name_(std::move(name)), size_(size)
    {
    }
    std::int64_t Read(void* buffer, std::size_t count) override;
    std::int64_t Size() const override { return size_; }
    bool ReadsAt() override;
    std::int64_t ReadAt(std::int64_t offset, void* buffer, std::size_t count) override;
    const std::string& Name() const override { return name_; }

private:
    platform::Handle handle_;
    std::string name_;
    std::int64_t size_;
    std::int64_t read_ = 0;    // the bytes Read took
    std::int64_t start_ = -1;  // where reads at offsets begin, once asked
};

// With `writeBehind`, the file's writeback starts as it is written, for a
// sync at its end.
class HandleOutput final : public Output {
public:
    HandleOutput(platform::Handle handle, std::string name, bool writeBehind = false)
        : handle_(handle), name_(std::move(name)), writeBehind_(writeBehind)
    {
    }
    bool Write(std::span<const unsigned char> bytes) override;
    bool Rewrite(std::int64_t offset, std::span<const unsigned char> bytes) override;
    bool WritesAt() override;
    bool WriteAt(std::int64_t offset, std::span<const unsigned char> bytes) override;
    void WrittenTo(std::int64_t end) override;
    const std::string& Name() const override { return name_; }

private:
    platform::Handle handle_;
    std::string name_;
    bool writeBehind_;
    platform::WriteBehind behind_;
    std::int64_t start_ = -1;  // where writes at offsets begin, once asked
    std::int64_t writtenTo_ = 0;
};

// An input probed before it is streamed: while recording, every byte read is
// kept in memory; Rewind() serves them again from the start, Replay() too but
// records no more (and lets them go once served). A pipe is thus looked at
// and then streamed, read once, without a copy on disk.
class ReplayInput final : public Input {
public:
    explicit ReplayInput(Input& inner) : inner_(inner) {}
    std::int64_t Read(void* buffer, std::size_t count) override;
    std::int64_t Size() const override { return inner_.Size(); }
    // Reads at offsets go to the input itself, once it is replayed: they
    // need no copy of its first bytes.
    bool ReadsAt() override { return !recording_ && inner_.ReadsAt(); }
    std::int64_t ReadAt(std::int64_t offset, void* buffer, std::size_t count) override
    {
        return inner_.ReadAt(offset, buffer, count);
    }
    const std::string& Name() const override { return inner_.Name(); }

    void Rewind() { served_ = 0; }
    void Replay()
    {
        served_ = 0;
        recording_ = false;
    }
    // Serves the bytes again from the start, recording again: a second look
    // after Replay(), before any byte was served.
    void Relook()
    {
        served_ = 0;
        recording_ = true;
    }
    // Keeps what is recorded, but records no more: what is read next goes by.
    void StopRecording() { recording_ = false; }
    // The bytes recorded so far.
    std::size_t Recorded() const { return kept_.size(); }

private:
    Input& inner_;
    SecretVector kept_;  // a source's first bytes, wiped when let go
    std::size_t served_ = 0;
    bool recording_ = true;
};

// Gathers the engine's output and writes it in pieces of at least IoSize.
class OutputGather {
public:
    explicit OutputGather(Output& output) : output_(output) { block_.reserve(2 * IoSize); }
    // False once a write failed.
    [[nodiscard]] bool Append(std::span<const unsigned char> bytes);
    [[nodiscard]] bool Flush();
    const std::string& Name() const { return output_.Name(); }

private:
    Output& output_;
    SecretVector block_;  // decoded data on its way out, wiped when let go
};

} // namespace zarn::stream
