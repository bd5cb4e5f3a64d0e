// A byte stream over a relocatable memory block (a toolbox handle) from a base
// offset: reads are bounds-checked, writes grow the block with SetHandleSize,
// and the block is locked only for the moment of each copy.
#pragma once

#include <cstdint>

#include "plugin/link/ChunkStream.h"
#include "toolbox/Memory.h"

namespace kivo {

// The stream does not own the block; the caller keeps it alive and releases it.
class MemoryByteStream final : public ByteStream {
public:
    explicit MemoryByteStream(tb::Handle block, std::int32_t base = 0) : block_(block), base_(base) {}

    // Fails (StreamError) when the position is negative or fewer than `count`
    // bytes remain.
    ChunkResult Read(void* out, std::int32_t count) override;
    // Grows the block when the bytes reach past its end; MemoryFull when it cannot.
    ChunkResult Write(const void* in, std::int32_t count) override;
    // Block size minus base.
    ChunkResult Size(std::int32_t* size) override;
    // A target past the end moves to the end and fails; below 0 fails in place.
    ChunkResult Seek(SeekFrom from, std::int32_t offset) override;
    std::int32_t Position() const override { return position_; }

private:
    std::int64_t Available() const;  // bytes from base to the end of the block

    tb::Handle block_;
    std::int32_t base_;
    std::int32_t position_ = 0;
};

}  // namespace kivo
