/*
 * Collects output in one fixed block: the caller reserves room, fills it and commits what it used,
 * and a block without enough room left is written out by the next Reserve. The last bytes leave
 * only through a final Flush.
 */
#include "transfer/BlockWriter.h"

#include <algorithm>
#include <cstring>

#include "codec/Constants.h"

namespace zarn {

BlockWriter::BlockWriter(StepFrame& frame) : frame_(frame), block_(BufferSize) {}

unsigned char* BlockWriter::Reserve(std::size_t count)
{
    if (used_ + count > block_.size() && !Flush())
        return nullptr;
    return block_.data() + used_;
}

bool BlockWriter::Append(std::string_view bytes)
{
    while (!bytes.empty()) {
        // Reserve can give one block at most, so longer input goes in block-sized steps.
        std::size_t n = std::min(bytes.size(), block_.size());
        unsigned char* room = Reserve(n);
        if (!room)
            return false;
        std::memcpy(room, bytes.data(), n);
        Commit(n);
        bytes.remove_prefix(n);
    }
    return true;
}

bool BlockWriter::Flush()
{
    std::size_t n = used_;
    // Reset whether or not the write succeeds, so a failed block is not written twice.
    used_ = 0;
    return frame_.Write(block_.data(), n);
}

} // namespace zarn
