#pragma once
// The frame every file-to-file step shares: the progress box open for the whole
// step, the source opened before the destination is created (so a missing source
// never leaves an empty destination), reads and writes that report their own
// failure, and a clean-up that closes exactly what was opened on every path.
//
// Typical use:
//     StepFrame frame(host, 2001);
//     if (!frame.Open(source, destination)) return false;
//     std::int64_t size = frame.SourceSize();
//     ... frame.ReadChunk(...) / frame.Write(...) ...
//     return frame.Finish();

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "transfer/StepHost.h"
#include "platform/Files.h"

namespace zarn {

class StepFrame {
public:
    // Opens the progress box with text `textId` (0: no box).
    StepFrame(StepHost& host, std::uint16_t textId);
    // Closes the source, then the destination, then the progress box.
    ~StepFrame();
    StepFrame(const StepFrame&) = delete;
    StepFrame& operator=(const StepFrame&) = delete;

    // Opens the source for reading, then creates the destination; reports a failure.
    [[nodiscard]] bool Open(const std::string& source, const std::string& destination);
    [[nodiscard]] bool OpenSource(const std::string& source);
    [[nodiscard]] bool CreateDestination(const std::string& destination);

    // The source's length; the source is left positioned at `from`. -1 after a
    // reported read error when the length cannot be taken (a failed seek, a
    // pipe, a character device such as /dev/urandom).
    [[nodiscard]] std::int64_t SourceSize(std::int64_t from = 0);

    // Reads, writes and CopyChunks fail without a report once a stop was
    // requested (platform/Interrupt.h), so a step ends at its next chunk.

    // Reads 1 to `count` bytes into `buffer`. A failed read, or the end of the
    // file where more was expected (the file shrank), is reported as a read error.
    [[nodiscard]] bool ReadChunk(void* buffer, std::size_t count, std::size_t& got);
    // Reads exactly `count` bytes, or reports a read error.
    [[nodiscard]] bool ReadExactly(void* buffer, std::size_t count);
    // Writes all `count` bytes, or reports a write error.
    [[nodiscard]] bool Write(const void* buffer, std::size_t count);

    // Tells a step reading the destination while it is written the length
    // it will have once the step has done well (platform/GrowingFiles.h).
    void AnnounceLength(std::int64_t length);

    // Closes both files; true unless closing the destination failed (reported)
    // or a source with a length changed its size or modification time since
    // it was opened (shown as "... changed while it was read."): what was read
    // of it may be no state the file ever had whole.
    [[nodiscard]] bool Finish();

    StepHost& Host() { return host_; }
    platform::FileHandle& Source() { return source_; }
    platform::FileHandle& Destination() { return destination_; }
    const std::string& SourceName() const { return sourceName_; }
    const std::string& DestinationName() const { return destinationName_; }

private:
    StepHost& host_;
    bool progressOpen_ = false;
    std::string sourceName_;
    std::string destinationName_;
    platform::FileHandle source_;
    platform::FileHandle destination_;
    std::optional<platform::FileStamp> sourceStamp_;
};

} // namespace zarn
