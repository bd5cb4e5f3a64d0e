// The chunk reader: walks a chunked document on a byte stream one header at a
// time, entering and leaving groups. Every size is checked against what its
// group and the stream hold, so arbitrary bytes never read out of bounds.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "plugin/link/ChunkStream.h"

namespace kivo {

struct ChunkHeader {
    ChunkId id = 0;
    std::int32_t size = 0;   // data bytes, without the header and the pad byte
    ChunkId groupType = 0;   // for FORM, LIST, CAT and PROP; 0 otherwise
    bool IsGroup() const { return IsGroupId(id); }
};

// Groups nest at most this deep; deeper is a bad document (it keeps the
// recursive handlers' stack bounded whatever the input).
inline constexpr int kMaxGroupDepth = 16;

class ChunkReader {
public:
    explicit ChunkReader(ByteStream& stream) : stream_(stream) {}

    // Reads the stream's size: fewer than 8 bytes is NotIff.
    ChunkResult Open();

    // The next chunk of the current group, after skipping the unread rest of
    // the current chunk and its pad byte. EndOfGroup when the group is
    // exhausted; BadDocument for a truncated header, an identifier that is not
    // positive, a negative size or one beyond the group; NotIff for a top-level
    // identifier other than FORM, LIST or CAT. A group's type is read at once.
    ChunkResult NextChunk(ChunkHeader* header);

    // Reads from the current chunk's data; ShortChunk (nothing read) when more
    // bytes are asked than remain.
    ChunkResult ReadBytes(std::span<std::uint8_t> out);
    ChunkResult ReadU8(std::uint8_t* value);
    ChunkResult ReadI16(std::int16_t* value);
    // A length byte and that many characters; BadDocument when the length
    // exceeds `maxLength`.
    ChunkResult ReadPString(std::string* text, std::size_t maxLength = 255);
    // The unread rest of the current chunk.
    ChunkResult ReadRest(std::vector<std::uint8_t>* bytes);
    std::int32_t ChunkRemaining() const;

    // Makes the current group chunk the group that NextChunk walks.
    ChunkResult EnterGroup();
    // Returns to the enclosing group; the group chunk counts as read.
    ChunkResult LeaveGroup();
    // 0 at the top level.
    int Depth() const { return static_cast<int>(groups_.size()) - 1; }

private:
    struct Group {
        std::int64_t end;         // stream position after the group's data
        std::int64_t next;        // position of the next header (before padding)
        std::int64_t chunkData;   // current chunk's data start, -1 without one
        std::int32_t chunkSize;
        std::int64_t chunkRead;   // bytes of the current chunk consumed
        bool chunkIsGroup;
    };
    ChunkResult MoveTo(std::int64_t position);

    ByteStream& stream_;
    std::int32_t streamSize_ = 0;
    std::vector<Group> groups_;  // groups_[0] is the top level
};

}  // namespace kivo
