// The link document's contents (FORM 'Cont': GLOB, DBAS, TABL, BIND..., WHER)
// as a plain description that the link code fills from a link or the link
// dialog, and builds a link or fills the dialog from. No live link needed here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/link/ChunkStream.h"

namespace kivo {

inline constexpr std::size_t kMaxDocumentNameLength = 31;  // DBAS and TABL land in 32-byte fields
inline constexpr std::size_t kMaxBindStringLength = 63;    // each BIND string lands in a 64-byte field
inline constexpr std::int32_t kMaxBindCellSize = 128;      // both strings with their length bytes
inline constexpr std::int32_t kGlobSize = 4;               // int16 table, updatable, useTransactions
inline constexpr std::int32_t kShortGlobSize = 3;          // older form without useTransactions
inline constexpr char kBindSeparator = '\t';

// One BIND: a row of the link dialog's binding list, as two strings.
struct LinkBindingCell {
    std::string columnText;  // column name, tab, column type name
    std::string hostText;    // host field name, tab, host type name
    bool operator==(const LinkBindingCell&) const = default;
};

LinkBindingCell MakeBindingCell(std::string_view column, std::string_view columnType,
                                std::string_view hostField, std::string_view hostType);
// The name before the tab (the whole string when there is none): the column
// to bind, and the host field name to put after the bracketed table name.
std::string_view BindingColumnName(const LinkBindingCell& cell);
std::string_view BindingHostFieldName(const LinkBindingCell& cell);
// The dialog list's cell data: two length-prefixed strings, back to back.
std::vector<std::uint8_t> EncodeBindingCell(const LinkBindingCell& cell);
// Nullopt when the bytes are not two length-prefixed strings of at most 63
// characters within 128 bytes.
std::optional<LinkBindingCell> DecodeBindingCell(std::span<const std::uint8_t> bytes);

struct LinkDocumentDescription {
    std::int16_t hostTable = 0;          // GLOB: the host table of every bound field
    bool updatable = false;              // GLOB
    bool useTransactions = false;        // GLOB (0 when the document's GLOB has 3 bytes)
    std::string databaseName;            // DBAS
    std::string tableName;               // TABL
    std::vector<LinkBindingCell> bindings;  // BIND, in binding order
    std::vector<std::uint8_t> query;     // WHER: the whole QueryDocument; empty = no query
    bool operator==(const LinkDocumentDescription&) const = default;
};

// Writes the document in its fixed order: FORM 'Cont' (size fixed at the end),
// GLOB, DBAS, TABL, one BIND per binding, WHER when there is a query. A name or
// binding string longer than its field is WriterMisuse.
ChunkResult EncodeLinkDocument(ByteStream& stream, const LinkDocumentDescription& document);

// Reads a link document into `out` (which should start empty). FORM 'Cont'
// fills it; forms 'WHER' and 'WHRA' elsewhere are checked and dropped; LISTs
// are walked, CATs and unknown chunks skipped. After an error `out` keeps what
// was read before it (bindings already appended stay).
ChunkResult DecodeLinkDocument(ByteStream& stream, LinkDocumentDescription* out);

}  // namespace kivo
