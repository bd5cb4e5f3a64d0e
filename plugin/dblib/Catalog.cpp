// Catalog look-ups on the server's system tables, UseDatabase, and the two
// menu fillers used by the dialogs.
#include "plugin/dblib/Catalog.h"

#include "plugin/core/PluginContext.h"
#include "plugin/core/PluginMessage.h"
#include "plugin/core/SqlQuote.h"
#include "plugin/dblib/Batch.h"
#include "plugin/dblib/CatalogColumns.h"
#include "plugin/dblib/DbFunctionTable.h"
#include "plugin/dblib/QueryMessages.h"
#include "plugin/dblib/ResultLoop.h"
#include "plugin/host/CharacterConversion.h"

namespace kivo {

namespace {

inline constexpr int kNameColumn = 1;
inline constexpr int kIdColumn = 1;

// Sends `query` without tracing it, executes it and reads every row's first
// column into `menu`; reports `alert` when executing or reading fails, and
// the memory message once when a name could not be added.
bool FillMenu(PluginContext& context, DBPROCESS* dbproc, tb::MenuHandle menu, std::string_view query, int alert) {
    SendCommandText(context, dbproc, query);
    if (ExecuteBatch(context, dbproc, false) != SUCCEED || ReadResults(context, dbproc) != SUCCEED) {
        ReportPluginMessage(context, alert, kSeverityError);
        return true;
    }
    bool complete = true;
    while (ReadRow(context, dbproc) == REG_ROW)
        complete = tb::AppendMenuItem(menu, TextColumn(context, dbproc, kNameColumn)) && complete;
    if (!complete) ReportPluginMessage(context, query::kMsgNoMemoryForRecord, kSeverityError);
    return complete;
}

}  // namespace

std::string TableIdQuery(std::string_view tableName) {
    return "select id from sysobjects where name = " + SqlStringLiteral(tableName) +
           " and (type = 'U' or type = 'V')";
}

std::optional<DBINT> LookUpTableId(PluginContext& context, DBPROCESS* dbproc, std::string_view table) {
    SendCommandText(context, dbproc, TableIdQuery(table));
    if (ExecuteBatch(context, dbproc, false) != SUCCEED || ReadResults(context, dbproc) != SUCCEED) {
        FlushResults(context, dbproc);
        return std::nullopt;
    }
    std::optional<DBINT> id;
    if (ReadRow(context, dbproc) == REG_ROW) id = IntegerColumn(context, dbproc, kIdColumn);
    FlushResults(context, dbproc);  // the rest of the look-up, so the column query can be sent
    return id;
}

std::string ColumnListQuery(DBINT tableId) { return std::string(kColumnListQueryStart) + std::to_string(tableId); }

bool UseDatabase(PluginContext& context, DBPROCESS* dbproc, std::optional<std::string_view> database) {
    if (!database || !context.db->dbisavail(dbproc)) return false;
    // dbuse puts the name into "use <name>", quoted or not as the client
    // library sees fit: a name that could change that statement is refused.
    if (!database->empty() && !CheckSqlName(context, *database)) return false;
    std::string name(*database);
    HostToServerText(name);
    const RETCODE used = context.db->dbuse(dbproc, name.c_str());
    context.db->dbsetavail(dbproc);
    return used == SUCCEED;
}

bool FillServerDatabaseMenu(PluginContext& context, DBPROCESS* dbproc, tb::MenuHandle menu) {
    if (menu == tb::kNullHandle) return true;
    context.db->dbuse(dbproc, std::string(kMasterDatabase).c_str());
    return FillMenu(context, dbproc, menu, kDatabaseListQuery, kAlertDatabaseListFailed);
}

bool FillServerTableMenu(PluginContext& context, DBPROCESS* dbproc, tb::MenuHandle menu) {
    if (menu == tb::kNullHandle) return true;
    return FillMenu(context, dbproc, menu, kTableMenuQuery, kAlertTableListFailed);
}

}  // namespace kivo
