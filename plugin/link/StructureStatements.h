// The Transact-SQL texts of structure transfer, built from fixed pieces,
// names and literals: the server table and its indexes from a host table's
// fields (export), the look-ups of an existing table, the drop, and the
// look-ups of a server table's id and columns (import).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kivo/HostAbi.h"
#include "plugin/dblib/DbTypes.h"

namespace kivo {

// A host field as export sees it.
struct HostFieldShape {
    std::string name;  // host characters, blanks not yet replaced
    abi::FieldType type = abi::FieldType::Alpha;
    std::int32_t alphaLength = 0;
    bool mandatory = false;  // attribute 0x2000
    bool indexed = false;
    bool unique = false;     // attribute 0x4000
};

// A host name as a server name: every blank replaced by "_".
std::string ServerObjectName(std::string_view hostName);

// Whether the field becomes a column (a subtable field, or a type without
// a column, is left out).
bool HasServerColumn(const HostFieldShape& field);

// "create table T(a varchar(20),b float null,...)"; fields without a column are skipped.
std::string CreateTableStatement(std::string_view serverTable, const std::vector<HostFieldShape>& fields);

// "create [unique ]index F_ind on T (F)".
std::string CreateIndexStatement(std::string_view serverTable, const HostFieldShape& field);

// The type of the object named `serverTable`, its name as a quoted literal.
std::string ObjectTypeQuery(std::string_view serverTable);

// "drop table T".
std::string DropTableStatement(std::string_view serverTable);

// The id of the user table or view `table` (import), its name as a quoted literal.
std::string ImportTableIdQuery(std::string_view table);

// The name, type code and status of every column of the object `tableId`.
std::string ImportColumnsQuery(DBINT tableId);

}  // namespace kivo
