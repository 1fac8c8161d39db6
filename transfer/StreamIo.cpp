/*
 * Carries a transfer's bytes between the engine and platform handles, either in sequence or at
 * offsets counted from where the handle stood. ReplayInput serves bytes already looked at before
 * it reads on, and OutputGather collects small writes into large ones, so its last bytes go out
 * only with a final Flush.
 */
#include "transfer/StreamIo.h"

#include <algorithm>
#include <cstring>

#include "platform/FileStatus.h"

namespace zarn::stream {

std::int64_t HandleInput::Read(void* buffer, std::size_t count)
{
    const std::int64_t n = platform::Files().Read(handle_, buffer, count);
    if (n > 0)
        read_ += n;
    return n;
}

bool HandleInput::ReadsAt()
{
    if (start_ < 0 && size_ >= 0 && platform::StatusOf(handle_).IsRegular()) {
        // The start is the position less what Read already took: at 100 after 30 bytes read,
        // offsets count from 70. A failed seek leaves `start_` negative, so the answer is false.
        const std::int64_t at = platform::Files().Seek(handle_, 0, platform::SeekOrigin::Current);
        if (at >= read_)
            start_ = at - read_;
    }
    return start_ >= 0;
}

std::int64_t HandleInput::ReadAt(std::int64_t offset, void* buffer, std::size_t count)
{
    return platform::Files().ReadAt(handle_, buffer, count, start_ + offset);
}

bool HandleOutput::Write(std::span<const unsigned char> bytes)
{
    if (bytes.empty())
        return true;
    if (platform::Files().Write(handle_, bytes.data(), bytes.size()) != static_cast<std::int64_t>(bytes.size()))
        return false;
    if (writeBehind_)
        behind_.Wrote(handle_, bytes.size());
    return true;
}

bool HandleOutput::Rewrite(std::int64_t offset, std::span<const unsigned char> bytes)
{
    platform::FileApi& files = platform::Files();
    // The seek to the end lets the next Write append again instead of overwriting what follows the
    // rewritten bytes.
    return files.Seek(handle_, offset, platform::SeekOrigin::Start) == offset && Write(bytes) &&
           files.Seek(handle_, 0, platform::SeekOrigin::End) >= 0;
}

bool HandleOutput::WritesAt()
{
    if (start_ < 0 && platform::StatusOf(handle_).IsRegular())
        start_ = platform::Files().Seek(handle_, 0, platform::SeekOrigin::Current);
    return start_ >= 0;
}

bool HandleOutput::WriteAt(std::int64_t offset, std::span<const unsigned char> bytes)
{
    return bytes.empty() || platform::Files().WriteAt(handle_, bytes.data(), bytes.size(), start_ + offset) ==
                                static_cast<std::int64_t>(bytes.size());
}

void HandleOutput::WrittenTo(std::int64_t end)
{
    // Only the growth is passed on: ends of 100 and then 250 count as 100 and 150 bytes.
    if (writeBehind_ && end > writtenTo_)
        behind_.Wrote(handle_, static_cast<std::size_t>(end - writtenTo_));
    writtenTo_ = end;
}

std::int64_t ReplayInput::Read(void* buffer, std::size_t count)
{
    if (served_ < kept_.size()) {
        std::size_t n = std::min(count, kept_.size() - served_);
        std::memcpy(buffer, kept_.data() + served_, n);
        served_ += n;
        // Once replayed to the end, the kept bytes are let go, and `served_` returns to 0 to match
        // the empty buffer.
        if (!recording_ && served_ == kept_.size()) {
            served_ = 0;
            kept_ = {};
        }
        return static_cast<std::int64_t>(n);
    }
    std::int64_t n = inner_.Read(buffer, count);
    if (recording_ && n > 0) {
        auto* p = static_cast<const unsigned char*>(buffer);
        kept_.insert(kept_.end(), p, p + n);
        // Bytes just recorded were also just handed out, so they count as served until a Rewind.
        served_ = kept_.size();
    }
    return n;
}

// Flushing before the capacity is exceeded keeps `block_` from reallocating. A piece of IoSize or
// more skips the block, but only after a Flush, which keeps the order. With 200 KB held, another
// 100 KB is added and all 300 KB are written.
bool OutputGather::Append(std::span<const unsigned char> bytes)
{
    if (block_.size() + bytes.size() > block_.capacity() && !Flush())
        return false;
    if (bytes.size() >= IoSize)
        return Flush() && output_.Write(bytes);
    block_.insert(block_.end(), bytes.begin(), bytes.end());
    return block_.size() < IoSize || Flush();
}

bool OutputGather::Flush()
{
    if (block_.empty())
        return true;
    bool ok = output_.Write(block_);
    block_.clear();
    return ok;
}

} // namespace zarn::stream
