// The chunk writer.
#include "plugin/link/ChunkWriter.h"

#include <algorithm>
#include <limits>

namespace kivo {

// Writes a chunked document front to back while a stack of OpenChunk records tracks the chunks
// still open. Open must come first; then Begin and End calls must pair up, innermost first, until
// ending the top-level chunk sets finished_. BeginAny and EndAny do the work shared by groups and
// data chunks, Room tells what still fits, and Emit sends new bytes out while keeping position_
// and every open chunk's count in step.
ChunkResult ChunkWriter::Open(std::optional<std::int32_t> limit) {
    // The limit must be even so that an odd-sized chunk ending just under it still has a byte left
    // for its pad.
    if (limit && (*limit < 0 || *limit % 2 != 0)) return ChunkResult::WriterMisuse;
    if (const ChunkResult r = stream_.Seek(SeekFrom::Start, 0); r != ChunkResult::Ok) return r;
    limit_ = limit;
    position_ = 0;
    stack_.clear();
    open_ = true;
    finished_ = false;
    return ChunkResult::Ok;
}

std::int64_t ChunkWriter::Room() const {
    std::int64_t room = limit_ ? *limit_ - position_ : std::numeric_limits<std::int32_t>::max() - position_;
    // The tightest bound wins: with limit 100 and position 40 there is room for 60, but an open
    // chunk that declared 50 and holds 20 lowers it to 30. Chunks of unfixed size add no bound.
    for (const OpenChunk& c : stack_) {
        if (c.declared != kSizeNotYetFixed) room = std::min(room, c.declared - c.written);
    }
    return room;
}

ChunkResult ChunkWriter::Emit(const std::uint8_t* bytes, std::int32_t count) {
    if (const ChunkResult r = stream_.Write(bytes, count); r != ChunkResult::Ok) return r;
    position_ += count;
    // A nested chunk's header, data and pad all count as data of the chunks around it, which is
    // what their size fields must hold.
    for (OpenChunk& c : stack_) c.written += count;
    return ChunkResult::Ok;
}

ChunkResult ChunkWriter::BeginAny(ChunkId id, std::int32_t size, bool group) {
    if (!open_ || finished_ || !IsValidChunkId(id)) return ChunkResult::WriterMisuse;
    if (size < 0 && size != kSizeNotYetFixed) return ChunkResult::WriterMisuse;
    if (stack_.empty()) {
        if (!IsTopLevelId(id) || position_ != 0) return ChunkResult::WriterMisuse;
    } else {
        const OpenChunk& parent = stack_.back();
        if (!parent.group) return ChunkResult::WriterMisuse;  // data chunks do not nest
        if (id == kPropId && parent.id != kListId) return ChunkResult::WriterMisuse;
    }
    // The header, the declared data and its pad must fit in every enclosing chunk.
    const std::int64_t needed =
        kChunkHeaderSize + (size == kSizeNotYetFixed ? (group ? kGroupTypeSize : 0) : size + (size & 1));
    if (needed > Room()) return ChunkResult::WriterMisuse;

    std::uint8_t header[kChunkHeaderSize];
    WriteLE32(header, id);
    // For an unfixed size this writes the placeholder, which is negative as a signed number, so
    // ChunkReader rejects a chunk whose size was never filled in.
    WriteLE32(header + 4, static_cast<std::uint32_t>(size));
    // Taken before Emit moves position_: a chunk starting at 20 has its size field at 24.
    const auto sizeField = static_cast<std::int32_t>(position_ + 4);
    if (const ChunkResult r = Emit(header, kChunkHeaderSize); r != ChunkResult::Ok) return r;
    // Pushed after the header is emitted, so the header counts toward the enclosing chunks but not
    // toward this one.
    stack_.push_back(OpenChunk{id, group, size, sizeField});
    return ChunkResult::Ok;
}

ChunkResult ChunkWriter::BeginGroup(ChunkId id, std::int32_t size, ChunkId type) {
    if (!IsGroupId(id) || !IsValidChunkId(type)) return ChunkResult::WriterMisuse;
    // The group type is part of the group's data, so a declared size covers at least those 4
    // bytes.
    if (size != kSizeNotYetFixed && size < kGroupTypeSize) return ChunkResult::WriterMisuse;
    if (const ChunkResult r = BeginAny(id, size, true); r != ChunkResult::Ok) return r;
    std::uint8_t typeBytes[kGroupTypeSize];
    WriteLE32(typeBytes, type);
    // Goes straight to Emit because WriteBytes refuses to write directly into a group; BeginAny
    // has already checked the room.
    return Emit(typeBytes, kGroupTypeSize);
}

ChunkResult ChunkWriter::BeginChunk(ChunkId id, std::int32_t size) {
    if (IsGroupId(id)) return ChunkResult::WriterMisuse;  // groups go through BeginGroup
    return BeginAny(id, size, false);
}

ChunkResult ChunkWriter::WriteBytes(std::span<const std::uint8_t> bytes) {
    if (stack_.empty() || stack_.back().group) return ChunkResult::WriterMisuse;
    if (static_cast<std::int64_t>(bytes.size()) > Room()) return ChunkResult::WriterMisuse;
    return Emit(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

ChunkResult ChunkWriter::WriteU8(std::uint8_t value) { return WriteBytes({&value, 1}); }

ChunkResult ChunkWriter::WriteI16(std::int16_t value) {
    std::uint8_t bytes[2];
    WriteLE16(bytes, static_cast<std::uint16_t>(value));
    return WriteBytes(bytes);
}

ChunkResult ChunkWriter::WritePString(std::string_view text, std::size_t maxLength) {
    // The length is stored in a single byte, so 255 is the ceiling even when maxLength is larger.
    if (text.size() > std::min<std::size_t>(maxLength, 255)) return ChunkResult::WriterMisuse;
    if (const ChunkResult r = WriteU8(static_cast<std::uint8_t>(text.size())); r != ChunkResult::Ok) return r;
    return WriteBytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

ChunkResult ChunkWriter::EndAny() {
    // Copied, because the record is popped below while its fields are still needed. EndChunk and
    // EndGroup have made sure that the stack is not empty.
    const OpenChunk chunk = stack_.back();
    if (chunk.declared == kSizeNotYetFixed) {
        if (chunk.written > std::numeric_limits<std::int32_t>::max()) return ChunkResult::WriterMisuse;
        std::uint8_t size[4];
        WriteLE32(size, static_cast<std::uint32_t>(chunk.written));
        if (const ChunkResult r = stream_.Seek(SeekFrom::Start, chunk.sizeField); r != ChunkResult::Ok) return r;
        // Written to the stream directly, not through Emit: these 4 bytes replace the placeholder,
        // which has already been counted. The seek that follows returns to the end for further
        // output.
        if (const ChunkResult r = stream_.Write(size, 4); r != ChunkResult::Ok) return r;
        if (const ChunkResult r = stream_.Seek(SeekFrom::Start, static_cast<std::int32_t>(position_));
            r != ChunkResult::Ok) {
            return r;
        }
    } else if (chunk.written != chunk.declared) {
        // The chunk stays open here, so a caller that wrote too little can still add the rest.
        return ChunkResult::WriterMisuse;
    }
    // Popped before the pad is written, so the pad counts toward the parents only. A chunk with 5
    // data bytes keeps size 5 but adds 8 + 5 + 1 = 14 to its parent.
    stack_.pop_back();
    if (chunk.written % 2 != 0) {
        if (Room() < 1) return ChunkResult::WriterMisuse;
        const std::uint8_t pad = 0;
        if (const ChunkResult r = Emit(&pad, 1); r != ChunkResult::Ok) return r;
    }
    if (stack_.empty()) finished_ = true;
    return ChunkResult::Ok;
}

ChunkResult ChunkWriter::EndChunk() {
    if (stack_.empty() || stack_.back().group) return ChunkResult::WriterMisuse;
    return EndAny();
}

ChunkResult ChunkWriter::EndGroup() {
    if (stack_.empty() || !stack_.back().group) return ChunkResult::WriterMisuse;
    return EndAny();
}

ChunkResult ChunkWriter::WriteChunk(ChunkId id, std::span<const std::uint8_t> data) {
    // The bound is the largest even 32-bit size, so the size with its pad still fits in 32 bits.
    if (data.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() - 1)) {
        return ChunkResult::WriterMisuse;
    }
    if (const ChunkResult r = BeginChunk(id, static_cast<std::int32_t>(data.size())); r != ChunkResult::Ok) return r;
    if (const ChunkResult r = WriteBytes(data); r != ChunkResult::Ok) return r;
    return EndChunk();
}

}  // namespace kivo
