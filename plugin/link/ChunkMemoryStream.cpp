// A byte stream over a relocatable memory block.
#include "plugin/link/ChunkMemoryStream.h"

#include <cstring>
#include <limits>

namespace kivo {

// Presents the part of a handle's block that starts at base_ as a stream with its own position,
// counted from base_. Read, Write, Size and Seek each ask Available afresh, because the block's
// size can change between calls; a negative answer, from an invalid handle or a base past the end,
// becomes StreamError.
std::int64_t MemoryByteStream::Available() const {
    if (!tb::IsValidHandle(block_) || base_ < 0) return -1;
    return static_cast<std::int64_t>(tb::GetHandleSize(block_)) - base_;
}

ChunkResult MemoryByteStream::Read(void* out, std::int32_t count) {
    const std::int64_t available = Available();
    if (count < 0 || position_ < 0 || available < 0) return ChunkResult::StreamError;
    // The sum is taken in 64 bits so that a large count cannot wrap around and pass the check.
    if (static_cast<std::int64_t>(position_) + count > available) return ChunkResult::StreamError;
    if (count == 0) return ChunkResult::Ok;
    tb::HandleLock lock(block_);
    std::memcpy(out, lock.data() + base_ + position_, static_cast<std::size_t>(count));
    position_ += count;
    return ChunkResult::Ok;
}

ChunkResult MemoryByteStream::Write(const void* in, std::int32_t count) {
    const std::int64_t available = Available();
    if (count < 0 || position_ < 0 || available < 0) return ChunkResult::StreamError;
    const std::int64_t end = static_cast<std::int64_t>(position_) + count;
    if (end > std::numeric_limits<std::int32_t>::max()) return ChunkResult::StreamError;
    if (end > available) {
        // Resizing comes before the lock because the block may have to move to grow. With base 4,
        // a 10-byte block, position 5 and count 3, end is 8 against 6 available, so the block
        // becomes 12 bytes.
        if (!tb::SetHandleSize(block_, static_cast<std::size_t>(base_ + end))) {
            return tb::MemError() == tb::memFullErr ? ChunkResult::MemoryFull : ChunkResult::StreamError;
        }
    }
    if (count == 0) return ChunkResult::Ok;
    tb::HandleLock lock(block_);
    std::memcpy(lock.data() + base_ + position_, in, static_cast<std::size_t>(count));
    position_ = static_cast<std::int32_t>(end);
    return ChunkResult::Ok;
}

ChunkResult MemoryByteStream::Size(std::int32_t* size) {
    const std::int64_t available = Available();
    if (available < 0 || available > std::numeric_limits<std::int32_t>::max()) return ChunkResult::StreamError;
    *size = static_cast<std::int32_t>(available);
    return ChunkResult::Ok;
}

ChunkResult MemoryByteStream::Seek(SeekFrom from, std::int32_t offset) {
    const std::int64_t available = Available();
    if (available < 0) return ChunkResult::StreamError;
    std::int64_t origin = 0;
    if (from == SeekFrom::End) origin = available;
    if (from == SeekFrom::Current) origin = position_;
    // The offset is signed: with 6 bytes available, End and -2 give 4, while End and 3 give 9,
    // which stops at 6 and fails.
    const std::int64_t target = origin + offset;
    if (target < 0) return ChunkResult::StreamError;
    if (target > available) {
        position_ = static_cast<std::int32_t>(available);
        return ChunkResult::StreamError;
    }
    position_ = static_cast<std::int32_t>(target);
    return ChunkResult::Ok;
}

}  // namespace kivo
