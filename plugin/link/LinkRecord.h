// LinkRecord: the block behind a link handle ('Cont'). It binds one server
// table to host fields, variables and arrays, holds the link's read and write
// connections and the rows remembered by the select in progress.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "plugin/core/HandleRecords.h"
#include "plugin/dblib/ColumnBinding.h"
#include "plugin/dblib/DbTypes.h"
#include "toolbox/Memory.h"

namespace kivo {

// Field widths (length byte included).
inline constexpr std::size_t kLinkTableNameSize = 30;   // at most 28 characters and a zero byte
inline constexpr std::size_t kLinkDatabaseNameSize = 30;
inline constexpr std::size_t kLinkKeyColumnsSize = 200;
inline constexpr std::size_t kLinkKeyColumnSize = 31;
inline constexpr std::size_t kLinkKeyVariableSize = 12;
inline constexpr std::size_t kLinkTimestampColumnSize = 32;  // a server name of up to 30 characters
inline constexpr std::size_t kMaxLinkTableName = 28;
inline constexpr std::size_t kMaxLinkDatabaseName = 29;
inline constexpr std::size_t kMaxLinkKeyColumns = 127;
inline constexpr std::size_t kMaxLinkKeyColumn = 30;
inline constexpr std::size_t kMaxLinkKeyVariable = 11;
inline constexpr std::size_t kMaxBindingColumnName = kBindingColumnNameSize - 2;  // 28
inline constexpr std::size_t kMaxBindingVariableName = kBindingNameSize - 1;      // 31

// The name of the server transaction every write of a link runs in.
inline constexpr std::string_view kLinkTransactionName = "QX_Tran";

struct LinkRecord {
    std::uint32_t signature;           // 'Cont'; 0 once freed
    std::uint8_t ownsWriteConnection;  // 1: opened (and closed) by the link itself
    std::uint8_t ownsReadConnection;   // 1: opened from a login record, closed with the link
    tb::Handle sourceHandle;           // the login or connection given at creation
    DBPROCESS* readConnection;
    DBPROCESS* writeConnection;        // null until opened
    std::uint8_t tableName[kLinkTableNameSize];
    std::uint8_t databaseName[kLinkDatabaseNameSize];
    std::uint8_t keyColumns[kLinkKeyColumnsSize];  // "a,b": the row key, no blanks
    tb::Handle whereText;                          // clause text without terminator, or null
    tb::Handle extraTables;                        // further FROM tables, or null
    std::uint8_t selectActive;
    std::uint8_t updatable;
    std::uint8_t useTransactions;
    std::uint8_t keyColumn[kLinkKeyColumnSize];    // key condition column; empty = none
    std::int16_t keyTable;                         // key value: a field ...
    std::int16_t keyField;
    std::int16_t keyColumnType;                    // server type code of keyColumn
    std::uint8_t keyVariable[kLinkKeyVariableSize];  // ... or a variable
    tb::Handle rowMemory;                          // RowMemory of the select, or null
    tb::Handle bindings;                           // counted list of ColumnBinding, or null
    std::uint8_t timestampColumn[kLinkTimestampColumnSize];  // the table's timestamp column; empty = "timestamp"
};
static_assert(std::is_trivially_copyable_v<LinkRecord>);

using LinkLock = RecordLock<LinkRecord>;

// A length-prefixed field of the record as text.
inline std::string_view LinkText(const std::uint8_t* field) {
    return {reinterpret_cast<const char*>(field + 1), field[0]};
}
// Stores `text` (which must fit) as a length-prefixed field followed by a zero byte.
void SetLinkText(std::uint8_t* field, std::size_t size, std::string_view text);

// The name of the table's timestamp column the link reads and names rows
// by: the one found when the link was created, else "timestamp".
std::string_view TimestampColumnName(const LinkRecord& link);

// The contents of a handle as text (empty for a null handle).
std::string HandleText(tb::Handle handle);

// The link's bindings, copied out in list order (empty without a list).
std::vector<ColumnBinding> LinkBindings(const LinkRecord& link);

// The host table of the first bound field, or 0 when only variables are bound.
std::int16_t FirstBoundTable(const LinkRecord& link);

// The names of the row key, in list order (empty when the link has none).
std::vector<std::string> KeyColumnNames(const LinkRecord& link);

// What a link document keeps of a link, read from a live link: the names,
// the flags, every binding in list order and the WHERE text.
struct LinkSnapshot {
    std::string databaseName;
    std::string tableName;
    bool updatable = false;
    bool useTransactions = false;
    std::int16_t hostTable = 0;  // the table of the bound fields, 0 when only variables are bound
    std::vector<ColumnBinding> bindings;
    std::string whereText;
    std::string extraTables;
};

// The snapshot of a live link; nullopt when the handle is no link.
std::optional<LinkSnapshot> ReadLinkSnapshot(tb::Handle link);

// The binding's column name (never prefixed).
inline std::string_view BindingColumn(const ColumnBinding& binding) {
    return {reinterpret_cast<const char*>(binding.columnName + 1), binding.columnName[0]};
}

}  // namespace kivo
