// The two type maps of structure transfer: a host field type to the column
// type text of a server table (export), and a server column's type code to
// a host field type (import). One table each.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "kivo/HostAbi.h"

namespace kivo {

// How a host field becomes a column: the type text, and whether " null"
// follows it even for a mandatory field.
struct ServerColumnType {
    std::string_view text;
    bool alwaysNull;
};

// The column type of a host field type; nullopt for a type that has no
// column (subtable, and the codes that carry no value). The alpha type's
// text is its prefix: the length and ")" follow it.
std::optional<ServerColumnType> ServerColumnTypeFor(abi::FieldType hostType);

// The host field type of a syscolumns type code and column length; alpha for
// every code the map does not list. The nullable integer form (code 38) goes
// by its length: 1 and 2 bytes integer, 4 bytes long integer, 8 bytes real.
abi::FieldType HostFieldTypeFor(std::uint8_t serverTypeCode, std::int32_t length);

}  // namespace kivo
