// FieldDefList: the field definitions from which the host creates a table
// (HostCreateTable). The entry layout follows the host version: 46-byte
// entries below 0x0600, 66-byte entries from then on.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "kivo/HostAbi.h"
#include "toolbox/Memory.h"

namespace kivo {

struct PluginContext;

// The list's handle (owned) and the entry layout it was made with.
struct FieldDefList {
    tb::OwnedHandle handle;
    abi::FieldDefLayout layout;
};

// The layout the host version calls for.
const abi::FieldDefLayout& FieldDefLayoutFor(const PluginContext& context);

// A new, empty list with room for one entry; nullopt when memory is short.
std::optional<FieldDefList> NewFieldDefList(const PluginContext& context);

// The number of entries in the list.
std::int16_t FieldDefCount(const FieldDefList& list);

// Appends one definition. `serverName` is in the server's character set and
// is cut to the layout's name length before conversion; the alpha length
// (capped at 80) is kept only for alpha fields; mandatory unless
// `acceptsNulls` is non-zero. False (list unchanged) when memory is short.
bool AppendFieldDef(FieldDefList& list, std::string_view serverName, std::int16_t fieldType,
                    std::int16_t alphaLength, std::uint8_t acceptsNulls);

// The host names a table with at most this many characters.
inline constexpr std::size_t kMaxHostTableName = 31;

// HostCreateTable with `tableName` (host characters, cut to 31); returns the
// host's error word (0 = created). The list stays the caller's.
std::int16_t CreateHostTable(const PluginContext& context, const FieldDefList& list,
                             std::string_view tableName);

}  // namespace kivo
