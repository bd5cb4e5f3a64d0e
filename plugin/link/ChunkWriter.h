// The chunk writer: writes one top-level FORM, LIST or CAT and its nested
// chunks onto a byte stream, fixing sizes that were not known in advance and
// padding odd-sized data, and refuses (WriterMisuse) whatever breaks the format.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "plugin/link/ChunkStream.h"

namespace kivo {

class ChunkWriter {
public:
    explicit ChunkWriter(ByteStream& stream) : stream_(stream) {}

    // Checks that the stream can be positioned at its start. `limit`, when
    // given, bounds the whole document and must be even.
    ChunkResult Open(std::optional<std::int32_t> limit = std::nullopt);

    // Begins a group chunk (FORM, LIST, CAT or PROP) of `size` data bytes, or
    // kSizeNotYetFixed, and writes its group type. At the top level only FORM,
    // LIST or CAT, and only at position 0; PROP only directly inside a LIST.
    ChunkResult BeginGroup(ChunkId id, std::int32_t size, ChunkId type);
    // Ends the innermost open chunk, which must be a group with no open child.
    ChunkResult EndGroup();

    // Begins a data chunk inside the current group.
    ChunkResult BeginChunk(ChunkId id, std::int32_t size);
    // Writes bytes into the open data chunk, within its and every group's size.
    ChunkResult WriteBytes(std::span<const std::uint8_t> bytes);
    ChunkResult WriteU8(std::uint8_t value);
    ChunkResult WriteI16(std::int16_t value);
    // A length byte and the characters; misuse when longer than `maxLength`.
    ChunkResult WritePString(std::string_view text, std::size_t maxLength = 255);
    // Ends the open data chunk: fixes its size when it was not yet fixed, checks
    // a declared size, and writes the pad byte after odd-sized data.
    ChunkResult EndChunk();

    // Begin, write, end in one call (size = the number of bytes).
    ChunkResult WriteChunk(ChunkId id, std::span<const std::uint8_t> data);

    // True once the top-level chunk has been ended.
    bool Finished() const { return finished_; }

private:
    struct OpenChunk {
        ChunkId id;
        bool group;
        std::int32_t declared;        // kSizeNotYetFixed when not yet fixed
        std::int32_t sizeField;       // stream position of the size field
        std::int64_t written = 0;     // data bytes so far, nested chunks included
    };

    // Bytes that may still be written here before some enclosing chunk's
    // declared size or the document limit is exceeded.
    std::int64_t Room() const;
    ChunkResult BeginAny(ChunkId id, std::int32_t size, bool group);
    ChunkResult EndAny();
    ChunkResult Emit(const std::uint8_t* bytes, std::int32_t count);  // counts toward every open chunk

    ByteStream& stream_;
    bool open_ = false;
    bool finished_ = false;
    std::optional<std::int32_t> limit_;
    std::int64_t position_ = 0;
    std::vector<OpenChunk> stack_;
};

}  // namespace kivo
