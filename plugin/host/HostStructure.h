// The host's structure: tables, fields and field references, looked up
// through the table and field services. Names are host characters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "plugin/host/CallHost.h"

namespace kivo {

struct PluginContext;

// A table and field number; both 0 when a reference names no field.
struct FieldAddress {
    std::int16_t table = 0;
    std::int16_t field = 0;
    bool found() const { return table != 0 && field != 0; }
};

struct FieldReference {
    std::string reference;  // "[" table "]" field, at most 255 characters
    std::int16_t type = 0;  // host field type code
};

std::int16_t CountTables(const PluginContext& context);
std::int16_t CountFields(const PluginContext& context, std::int16_t table);    // 0 on a host error
std::string GetTableName(const PluginContext& context, std::int16_t table);    // empty on a host error
std::string GetBracketedTableName(const PluginContext& context, std::int16_t table);
// The block HostGetFieldProperties filled for one field: name, type code,
// alpha length, indexed flag and attributes at their offsets.
HostBlock FieldPropertiesBlock(const PluginContext& context, std::int16_t table, std::int16_t field);
std::int16_t GetFieldType(const PluginContext& context, std::int16_t table, std::int16_t field);
std::string GetFieldName(const PluginContext& context, std::int16_t table, std::int16_t field);
FieldReference GetFieldReference(const PluginContext& context, std::int16_t table, std::int16_t field);

// The number of the field `fieldName` of `table` as the host resolves the
// reference (its error word is not consulted).
std::int16_t FindField(const PluginContext& context, std::int16_t table, std::string_view fieldName);

// The field the host shows under a point of the screen (horizontal `h`,
// vertical `v`); both numbers 0 unless the host names a table and a field.
FieldAddress HostFieldAtPoint(const PluginContext& context, std::int32_t h, std::int32_t v);

// Table and field named by a field reference; both 0 unless the host
// resolved it without error to non-zero numbers.
FieldAddress ResolveFieldReference(const PluginContext& context, std::string_view reference);

}  // namespace kivo
