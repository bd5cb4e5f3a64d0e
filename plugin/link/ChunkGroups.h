// Reading a chunked document group by group: the one top-level group is
// handed to a handler for its kind (FORM, LIST, CAT; PROP only inside a LIST),
// and a handler in turn walks its group's chunks, handing nested groups on.
#pragma once

#include <functional>

#include "plugin/link/ChunkReader.h"

namespace kivo {

// Called with the reader inside the group (its chunks come from NextChunk).
// Answers Ok, StoppedByHandler to end the whole read, or an error.
using GroupHandler = std::function<ChunkResult(ChunkReader&, const ChunkHeader& group)>;
// Called for a data chunk; its bytes come from the reader's Read calls.
using DataChunkHandler = std::function<ChunkResult(ChunkReader&, const ChunkHeader& chunk)>;

// A missing handler skips groups of its kind unread.
struct GroupHandlers {
    GroupHandler form;
    GroupHandler list;
    GroupHandler cat;
    GroupHandler prop;
};

// Reads the document's one top-level group (FORM, LIST or CAT). Ok or
// StoppedByHandler on success.
ChunkResult ReadChunkDocument(ChunkReader& reader, const GroupHandlers& handlers);

// Enters the group chunk `group` (the reader's current chunk) inside a group of
// kind `parentId` (0 at the top level), runs its handler and leaves it. A PROP
// anywhere but directly inside a LIST is a bad document.
ChunkResult ReadGroup(ChunkReader& reader, const ChunkHeader& group, const GroupHandlers& handlers,
                      ChunkId parentId);

// Walks the chunks of the group the reader is in (of kind `groupId`): nested
// groups go to ReadGroup, data chunks to `onData` (skipped when empty).
ChunkResult ReadGroupChunks(ChunkReader& reader, ChunkId groupId, const GroupHandlers& handlers,
                            const DataChunkHandler& onData);

// A LIST or CAT handler that hands every nested group on and skips data
// chunks. It refers to `handlers`, which must outlive the read (it may hold
// this very walker, so that LISTs nest).
GroupHandler WalkNestedGroups(const GroupHandlers& handlers);

}  // namespace kivo
