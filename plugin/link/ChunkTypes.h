// The vocabulary of our chunked documents (EA IFF 85 layout, every 32-bit
// quantity little-endian): chunk identifiers, group types, result codes of the
// chunk reader and writer, and the little-endian byte helpers they use.
#pragma once

#include <cstdint>
#include <string_view>

#include "toolbox/Memory.h"
#include "toolbox/Resources.h"

namespace kivo {

// A four-character code: the number whose most significant byte is the first
// character ("FORM" = 1179603533). Stored little-endian, so "FORM" reads "MROF".
using ChunkId = std::uint32_t;

// ---- chunk identifiers and group types (one table) ---------------------------
inline constexpr ChunkId kFormId = tb::FourCC("FORM");   // group: typed collection
inline constexpr ChunkId kListId = tb::FourCC("LIST");   // group: FORMs sharing PROPs
inline constexpr ChunkId kCatId = tb::FourCC("CAT ");    // group: concatenation
inline constexpr ChunkId kPropId = tb::FourCC("PROP");   // group: shared properties, only inside LIST

inline constexpr ChunkId kLinkFormType = tb::FourCC("Cont");   // link document's FORM type
inline constexpr ChunkId kGlobId = tb::FourCC("GLOB");         // host table number and flags
inline constexpr ChunkId kDbasId = tb::FourCC("DBAS");         // database name
inline constexpr ChunkId kTablId = tb::FourCC("TABL");         // server table name
inline constexpr ChunkId kBindId = tb::FourCC("BIND");         // one binding's list cell
inline constexpr ChunkId kWherId = tb::FourCC("WHER");         // data chunk holding a query document
inline constexpr ChunkId kQueryFormType = tb::FourCC("WHER");  // query document's FORM type
inline constexpr ChunkId kWhrtId = tb::FourCC("WHRT");         // clause text
inline constexpr ChunkId kConditionsFormType = tb::FourCC("WHRA");  // FORM of the conditions
inline constexpr ChunkId kWhraId = tb::FourCC("WHRA");         // one condition
inline constexpr ChunkId kDynlId = tb::FourCC("DYNL");         // key condition

// File type and creator of a link document.
inline constexpr tb::ResType kLinkDocumentFileType = tb::FourCC("Cont");
inline constexpr tb::ResType kLinkDocumentCreator = tb::FourCC("KVDB");

// ---- result codes of the chunk reader and writer (one table) -----------------
// A handler may also answer a platform memory error, which travels unchanged.
enum class ChunkResult : std::int32_t {
    Ok = 0,
    EndOfGroup = -1,        // no further chunk in the current group
    StoppedByHandler = -2,  // a handler ended the read early; counts as success
    StreamError = -3,       // the byte stream failed to read, write or position
    NotIff = -4,            // not a chunked document at all
    WriterMisuse = -6,      // the writer was asked for something the format forbids
    ShortChunk = -8,        // more bytes asked than the chunk holds
    BadDocument = -9,       // malformed structure
    MemoryFull = tb::memFullErr,  // the platform could not supply memory
};

inline constexpr bool Succeeded(ChunkResult r) {
    return r == ChunkResult::Ok || r == ChunkResult::StoppedByHandler;
}
inline constexpr std::int32_t ToCode(ChunkResult r) { return static_cast<std::int32_t>(r); }
// A readable name for test messages and traces ("bad document").
std::string_view ChunkResultName(ChunkResult r);

// Runs one step of a sequence of chunk operations and returns its result
// from the enclosing function unless it is Ok.
#define KIVO_CHUNK_TRY(expr)                                                        \
    do {                                                                            \
        if (const ::kivo::ChunkResult chunkTryResult = (expr);                      \
            chunkTryResult != ::kivo::ChunkResult::Ok) {                            \
            return chunkTryResult;                                                  \
        }                                                                           \
    } while (0)

// ---- header layout ------------------------------------------------------------
inline constexpr std::int32_t kChunkHeaderSize = 8;    // identifier, size
inline constexpr std::int32_t kGroupTypeSize = 4;      // first data bytes of a group
// Written in place of a size that is fixed only when the chunk ends.
inline constexpr std::int32_t kSizeNotYetFixed = static_cast<std::int32_t>(0x80000001u);

// An identifier must be positive as a signed 32-bit number.
inline constexpr bool IsValidChunkId(ChunkId id) {
    return static_cast<std::int32_t>(id) > 0;
}
inline constexpr bool IsGroupId(ChunkId id) {
    return id == kFormId || id == kListId || id == kCatId || id == kPropId;
}
// The only identifiers allowed for the one top-level chunk.
inline constexpr bool IsTopLevelId(ChunkId id) {
    return id == kFormId || id == kListId || id == kCatId;
}

// ---- explicit little-endian helpers -------------------------------------------
inline std::uint32_t ReadLE32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint16_t ReadLE16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline void WriteLE32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void WriteLE16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace kivo
