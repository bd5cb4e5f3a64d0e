// Reading a chunked document group by group.
#include "plugin/link/ChunkGroups.h"

namespace kivo {

namespace {

// Drives a recursive descent through the groups of a document whose reader has already been
// opened. ReadChunkDocument fetches the top-level header and gives it to ReadGroup, which picks a
// handler by group id and runs it between EnterGroup and LeaveGroup. A handler can call
// ReadGroupChunks, which sends nested groups back to ReadGroup.
const GroupHandler& HandlerFor(const GroupHandlers& handlers, ChunkId id) {
    if (id == kFormId) return handlers.form;
    if (id == kListId) return handlers.list;
    if (id == kCatId) return handlers.cat;
    return handlers.prop;
}

}  // namespace

ChunkResult ReadGroup(ChunkReader& reader, const ChunkHeader& group, const GroupHandlers& handlers,
                      ChunkId parentId) {
    if (group.id == kPropId && parentId != kListId) return ChunkResult::BadDocument;
    const GroupHandler& handler = HandlerFor(handlers, group.id);
    if (!handler) return ChunkResult::Ok;  // skipped: NextChunk moves past it
    if (const ChunkResult r = reader.EnterGroup(); r != ChunkResult::Ok) return r;
    ChunkResult r = handler(reader, group);
    // A handler that loops on NextChunk itself may pass its EndOfGroup straight back; here that is
    // a normal end.
    if (r == ChunkResult::EndOfGroup) r = ChunkResult::Ok;
    if (!Succeeded(r)) return r;
    // StoppedByHandler gets here too, so the group is left before the stop travels up. After an
    // error the reader stays inside the group.
    if (const ChunkResult left = reader.LeaveGroup(); left != ChunkResult::Ok) return left;
    return r;
}

ChunkResult ReadGroupChunks(ChunkReader& reader, ChunkId groupId, const GroupHandlers& handlers,
                            const DataChunkHandler& onData) {
    for (;;) {
        ChunkHeader header;
        ChunkResult r = reader.NextChunk(&header);
        if (r == ChunkResult::EndOfGroup) return ChunkResult::Ok;
        if (r != ChunkResult::Ok) return r;
        if (header.IsGroup()) {
            r = ReadGroup(reader, header, handlers, groupId);
        } else if (onData) {
            r = onData(reader, header);
        }
        // StoppedByHandler is not Ok, so it ends this walk as an error does.
        if (r != ChunkResult::Ok) return r;
    }
}

ChunkResult ReadChunkDocument(ChunkReader& reader, const GroupHandlers& handlers) {
    ChunkHeader header;
    if (const ChunkResult r = reader.NextChunk(&header); r != ChunkResult::Ok) {
        return r == ChunkResult::EndOfGroup ? ChunkResult::NotIff : r;
    }
    return ReadGroup(reader, header, handlers, 0);
}

GroupHandler WalkNestedGroups(const GroupHandlers& handlers) {
    return [&handlers](ChunkReader& reader, const ChunkHeader& group) {
        return ReadGroupChunks(reader, group.id, handlers, nullptr);
    };
}

}  // namespace kivo
