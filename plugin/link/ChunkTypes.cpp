// Names of the chunk result codes, for test messages and trace lines.
#include "plugin/link/ChunkTypes.h"

namespace kivo {

std::string_view ChunkResultName(ChunkResult r) {
    switch (r) {  // -Wswitch keeps this in step with the enumeration
        case ChunkResult::Ok: return "success";
        case ChunkResult::EndOfGroup: return "end of group";
        case ChunkResult::StoppedByHandler: return "stopped by a handler";
        case ChunkResult::StreamError: return "stream error";
        case ChunkResult::NotIff: return "not an IFF document";
        case ChunkResult::WriterMisuse: return "misuse of the writer";
        case ChunkResult::ShortChunk: return "short chunk";
        case ChunkResult::BadDocument: return "bad document";
        case ChunkResult::MemoryFull: return "memory is short";
    }
    return "unknown result";
}

}  // namespace kivo
