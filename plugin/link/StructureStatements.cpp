// Statement texts of structure transfer. Names that stand bare (tables,
// columns, indexes) are checked by the caller with CheckSqlName before a
// statement is sent; names compared in a where clause go in as literals.
#include "plugin/link/StructureStatements.h"

#include <algorithm>

#include "plugin/core/SqlQuote.h"
#include "plugin/link/StructureTypes.h"

namespace kivo {

namespace {

inline constexpr std::string_view kNull = " null";
inline constexpr std::string_view kIndexSuffix = "_ind";

// One column: name, type text and nullability.
std::string ColumnDefinition(const HostFieldShape& field) {
    const ServerColumnType column = *ServerColumnTypeFor(field.type);
    std::string text = ServerObjectName(field.name);
    text += column.text;
    if (field.type == abi::FieldType::Alpha) text += std::to_string(field.alphaLength) + ")";
    if (column.alwaysNull || !field.mandatory) text += kNull;
    return text;
}

}  // namespace

std::string ServerObjectName(std::string_view hostName) {
    std::string name(hostName);
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

bool HasServerColumn(const HostFieldShape& field) { return ServerColumnTypeFor(field.type).has_value(); }

std::string CreateTableStatement(std::string_view serverTable, const std::vector<HostFieldShape>& fields) {
    std::string text = "create table " + std::string(serverTable);
    bool first = true;
    for (const HostFieldShape& field : fields) {
        if (!HasServerColumn(field)) continue;
        text += first ? "(" : ",";
        first = false;
        text += ColumnDefinition(field);
    }
    return text + ")";
}

std::string CreateIndexStatement(std::string_view serverTable, const HostFieldShape& field) {
    const std::string column = ServerObjectName(field.name);
    std::string text = "create ";
    if (field.unique) text += "unique ";
    text += "index " + column + std::string(kIndexSuffix) + " on " + std::string(serverTable) + " (" + column + ")";
    return text;
}

std::string ObjectTypeQuery(std::string_view serverTable) {
    return "select type from sysobjects where name = " + SqlStringLiteral(serverTable);
}

std::string DropTableStatement(std::string_view serverTable) { return "drop table " + std::string(serverTable); }

std::string ImportTableIdQuery(std::string_view table) {
    return "select id from sysobjects where name = " + SqlStringLiteral(table) + " and (type = \"U\" or type =\"V\")";
}

std::string ImportColumnsQuery(DBINT tableId) {
    return "select name, type, status, length from syscolumns where id=" + std::to_string(tableId);
}

}  // namespace kivo
