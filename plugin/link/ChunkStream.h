// The byte stream beneath the chunk reader and writer: read, write, size and
// positioning over an open file or a memory block. Every operation answers a
// ChunkResult (StreamError, or MemoryFull when a memory block cannot grow).
#pragma once

#include <cstdint>

#include "plugin/link/ChunkTypes.h"

namespace kivo {

enum class SeekFrom : std::uint8_t { Start, End, Current };

class ByteStream {
public:
    virtual ~ByteStream() = default;
    // Reads exactly `count` bytes at the current position, or fails without
    // moving it.
    virtual ChunkResult Read(void* out, std::int32_t count) = 0;
    // Writes `count` bytes at the current position, growing the stream as needed.
    virtual ChunkResult Write(const void* in, std::int32_t count) = 0;
    // The number of bytes the stream holds; StreamError when it cannot tell.
    virtual ChunkResult Size(std::int32_t* size) = 0;
    virtual ChunkResult Seek(SeekFrom from, std::int32_t offset) = 0;
    virtual std::int32_t Position() const = 0;
};

}  // namespace kivo
