// The chunk reader.
#include "plugin/link/ChunkReader.h"

#include <algorithm>

namespace kivo {

// Walks a chunked document with a stack of Group records, one for each group entered and a bottom
// one for the whole stream. Open must succeed first, since it pushes that bottom record. NextChunk
// then reads a header and makes its chunk current, the Read calls consume that chunk's data, and
// EnterGroup and LeaveGroup push and pop records. Positions are kept in the records, not taken
// from the stream, so unread data is skipped simply by seeking.
ChunkResult ChunkReader::Open() {
    groups_.clear();
    std::int32_t size = 0;
    if (const ChunkResult r = stream_.Size(&size); r != ChunkResult::Ok) return r;
    if (size < kChunkHeaderSize) return ChunkResult::NotIff;
    streamSize_ = size;
    groups_.push_back(Group{size, 0, -1, 0, 0, false});
    return ChunkResult::Ok;
}

ChunkResult ChunkReader::MoveTo(std::int64_t position) {
    // Reads in sequence find the stream already in place and need no seek.
    if (stream_.Position() == position) return ChunkResult::Ok;
    return stream_.Seek(SeekFrom::Start, static_cast<std::int32_t>(position));
}

ChunkResult ChunkReader::NextChunk(ChunkHeader* header) {
    if (groups_.empty()) return ChunkResult::StreamError;  // not opened
    Group& g = groups_.back();
    const std::int64_t start = g.next;
    // Until a new header passes its checks there is no current chunk, so a read after EndOfGroup
    // or a bad header answers ShortChunk.
    g.chunkData = -1;
    // The position may lie one past the end when the group's last chunk has odd size and its pad
    // byte is not counted in the group.
    if (start >= g.end) return ChunkResult::EndOfGroup;
    const std::int64_t left = g.end - start;
    if (left < kChunkHeaderSize) return ChunkResult::BadDocument;

    std::uint8_t bytes[kChunkHeaderSize];
    if (const ChunkResult r = MoveTo(start); r != ChunkResult::Ok) return r;
    if (const ChunkResult r = stream_.Read(bytes, kChunkHeaderSize); r != ChunkResult::Ok) return r;
    ChunkHeader h;
    h.id = ReadLE32(bytes);
    h.size = static_cast<std::int32_t>(ReadLE32(bytes + 4));
    if (!IsValidChunkId(h.id)) return ChunkResult::BadDocument;
    // This test is made only for the bottom record; inside a group, other identifiers are data
    // chunks.
    if (groups_.size() == 1 && !IsTopLevelId(h.id)) return ChunkResult::NotIff;
    // With 20 bytes left in the group, a chunk may declare at most 12. Nested ends therefore never
    // pass the outer end, which keeps later positions within the stream's 32-bit size.
    if (h.size < 0 || h.size > left - kChunkHeaderSize) return ChunkResult::BadDocument;

    const std::int64_t data = start + kChunkHeaderSize;
    // At the top level there is one chunk: whatever follows it is not read.
    g.next = groups_.size() == 1 ? g.end : data + h.size + (h.size & 1);
    // The chunk becomes current before the group type is read, because ReadBytes works on the
    // current chunk. For a chunk at 12 with size 5, data starts at 20 and the next header is at
    // 26.
    g.chunkData = data;
    g.chunkSize = h.size;
    g.chunkRead = 0;
    g.chunkIsGroup = h.IsGroup();
    if (g.chunkIsGroup) {
        if (h.size < kGroupTypeSize) return ChunkResult::BadDocument;
        std::uint8_t type[kGroupTypeSize];
        if (const ChunkResult r = ReadBytes(type); r != ChunkResult::Ok) return r;
        h.groupType = ReadLE32(type);
        if (!IsValidChunkId(h.groupType)) return ChunkResult::BadDocument;
    }
    *header = h;
    return ChunkResult::Ok;
}

std::int32_t ChunkReader::ChunkRemaining() const {
    if (groups_.empty() || groups_.back().chunkData < 0) return 0;
    const Group& g = groups_.back();
    return static_cast<std::int32_t>(g.chunkSize - g.chunkRead);
}

ChunkResult ChunkReader::ReadBytes(std::span<std::uint8_t> out) {
    // Without a current chunk even an empty read fails.
    if (groups_.empty() || groups_.back().chunkData < 0) return ChunkResult::ShortChunk;
    Group& g = groups_.back();
    if (static_cast<std::int64_t>(out.size()) > g.chunkSize - g.chunkRead) return ChunkResult::ShortChunk;
    if (out.empty()) return ChunkResult::Ok;
    if (const ChunkResult r = MoveTo(g.chunkData + g.chunkRead); r != ChunkResult::Ok) return r;
    if (const ChunkResult r = stream_.Read(out.data(), static_cast<std::int32_t>(out.size()));
        r != ChunkResult::Ok) {
        return r;
    }
    // The count advances only after a successful read, so a failed one can be repeated from the
    // same place.
    g.chunkRead += static_cast<std::int64_t>(out.size());
    return ChunkResult::Ok;
}

ChunkResult ChunkReader::ReadU8(std::uint8_t* value) { return ReadBytes({value, 1}); }

ChunkResult ChunkReader::ReadI16(std::int16_t* value) {
    std::uint8_t bytes[2];
    if (const ChunkResult r = ReadBytes(bytes); r != ChunkResult::Ok) return r;
    *value = static_cast<std::int16_t>(ReadLE16(bytes));
    return ChunkResult::Ok;
}

ChunkResult ChunkReader::ReadPString(std::string* text, std::size_t maxLength) {
    std::uint8_t length = 0;
    if (const ChunkResult r = ReadU8(&length); r != ChunkResult::Ok) return r;
    if (length > maxLength) return ChunkResult::BadDocument;
    std::string chars(length, '\0');
    // The characters go into a local string, so the caller's text is unchanged on failure, though
    // the length byte has been consumed.
    if (const ChunkResult r = ReadBytes({reinterpret_cast<std::uint8_t*>(chars.data()), chars.size()});
        r != ChunkResult::Ok) {
        return r;
    }
    *text = std::move(chars);
    return ChunkResult::Ok;
}

ChunkResult ChunkReader::ReadRest(std::vector<std::uint8_t>* bytes) {
    // The size was checked against the stream, so this allocation is bounded by it.
    std::vector<std::uint8_t> rest(static_cast<std::size_t>(ChunkRemaining()));
    if (const ChunkResult r = ReadBytes(rest); r != ChunkResult::Ok) return r;
    *bytes = std::move(rest);
    return ChunkResult::Ok;
}

ChunkResult ChunkReader::EnterGroup() {
    if (groups_.empty()) return ChunkResult::StreamError;
    const Group& g = groups_.back();
    // NextChunk leaves chunkRead at 4 after reading the group type. A group whose data has been
    // read any further can no longer be entered.
    if (g.chunkData < 0 || !g.chunkIsGroup || g.chunkRead != kGroupTypeSize) return ChunkResult::BadDocument;
    if (Depth() >= kMaxGroupDepth) return ChunkResult::BadDocument;
    const std::int64_t start = g.chunkData + kGroupTypeSize;
    // The record's end is computed before push_back, which may move the vector's storage; g must
    // not be used afterwards. A group with data at 8 and size 30 is walked from 12 to 38.
    groups_.push_back(Group{g.chunkData + g.chunkSize, start, -1, 0, 0, false});
    return ChunkResult::Ok;
}

ChunkResult ChunkReader::LeaveGroup() {
    // The bottom record is not a group chunk and must stay, so at least two are needed.
    if (groups_.size() < 2) return ChunkResult::BadDocument;
    // Leaving early is allowed: NextChunk already set the parent's next position past the whole
    // group and its pad byte.
    groups_.pop_back();
    Group& parent = groups_.back();
    parent.chunkData = -1;  // the group chunk is done; NextChunk goes on after it
    return ChunkResult::Ok;
}

}  // namespace kivo
