// Catalog lists: the fixed queries on the server's system tables, changing a
// connection's current database, and filling pop-up menus with the names of
// the server's databases or of the current database's tables and views.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "plugin/dblib/DbTypes.h"
#include "toolbox/Menus.h"

namespace kivo {

struct PluginContext;

// The catalog's fixed texts.
inline constexpr std::string_view kMasterDatabase = "master";
inline constexpr std::string_view kDatabaseListQuery = "select name from sysdatabases";
inline constexpr std::string_view kTableListQuery = "select name,type from sysobjects where type = 'U' or type = 'V'";
inline constexpr std::string_view kColumnListQueryStart =
    "select c.name,t.name from syscolumns c,systypes t where c.usertype=t.usertype and id=";
inline constexpr std::string_view kTableMenuQuery =
    "select name from sysobjects where type='U' or type='V' order by type";

// Alerts of the menu fillers (reported as plug-in messages).
inline constexpr int kAlertDatabaseListFailed = 1040;
inline constexpr int kAlertTableListFailed = 1013;

// The id of the table or view `tableName`: its name as a quoted literal.
std::string TableIdQuery(std::string_view tableName);

// The id of the user table or view `tableName` of the current database,
// looked up without tracing; nullopt when it cannot be run or finds nothing.
// The rest of the look-up is flushed.
std::optional<DBINT> LookUpTableId(PluginContext& context, DBPROCESS* dbproc, std::string_view tableName);

// The columns of the table whose id is `tableId`, with their type names.
std::string ColumnListQuery(DBINT tableId);

// Makes `database` current: only when the connection is available and a name
// is given (an empty one is passed on as it is); dbuse, then the connection is
// marked available. Whether dbuse succeeded. A name that could change the
// "use" statement is refused (message kMsgUnsafeSqlName) before dbuse.
bool UseDatabase(PluginContext& context, DBPROCESS* dbproc, std::optional<std::string_view> database);

// Appends every database name (the connection is left in "master"), or every
// table and view name of the current database, to `menu`. Alert 1040 or 1013
// when the query cannot be run; nothing at all without a menu. False after
// message 1006 when memory ran out for a name (the menu lacks it).
bool FillServerDatabaseMenu(PluginContext& context, DBPROCESS* dbproc, tb::MenuHandle menu);
bool FillServerTableMenu(PluginContext& context, DBPROCESS* dbproc, tb::MenuHandle menu);

}  // namespace kivo
