// Command 84 in its documented steps: connection, names (or the choice
// dialog), database, replacing an existing table, the create statement, the
// indexes, and the clean-up that every path after the connection runs.
#include "plugin/link/StructureExport.h"

#include <optional>
#include <string>
#include <vector>

#include "plugin/core/PluginContext.h"
#include "plugin/core/SqlQuote.h"
#include "plugin/dblib/Batch.h"
#include "plugin/dblib/Catalog.h"
#include "plugin/dblib/CatalogColumns.h"
#include "plugin/dblib/Connection.h"
#include "plugin/dblib/DbFunctionTable.h"
#include "plugin/dblib/ResultLoop.h"
#include "plugin/host/HostStructure.h"
#include "plugin/link/MessageWindow.h"
#include "plugin/link/StructureChoice.h"
#include "plugin/link/StructureHostFields.h"
#include "plugin/link/StructureStatements.h"
#include "plugin/ui/ToolkitAlerts.h"
#include "plugin/ui/DialogToolkit.h"

namespace kivo {

namespace {

inline constexpr int kTypeColumn = 1;
inline constexpr char kUserTableType = 'U';

// RunBatch, then whatever the statement left pending is discarded. True on failure.
bool RunStatement(PluginContext& context, DBPROCESS* dbproc, std::string_view text) {
    const bool failed = RunBatch(context, dbproc, text);
    FlushResults(context, dbproc);
    return failed;
}

// The first character of the type of the object `serverTable`; nullopt when
// no object has that name, and `failed` set when the look-up could not run.
std::optional<char> ObjectType(PluginContext& context, DBPROCESS* dbproc, std::string_view serverTable, bool& failed) {
    failed = RunBatch(context, dbproc, ObjectTypeQuery(serverTable));
    std::optional<char> type;
    if (!failed && ReadRow(context, dbproc) == REG_ROW) {
        const std::string text = TextColumn(context, dbproc, kTypeColumn);
        type = text.empty() ? '\0' : text.front();
    }
    FlushResults(context, dbproc);
    return type;
}

// Every name the statements use bare, checked before anything is sent.
bool NamesAreSafe(PluginContext& context, std::string_view serverTable, const std::vector<HostFieldShape>& fields) {
    if (!CheckSqlName(context, serverTable)) return false;
    for (const HostFieldShape& field : fields)
        if (HasServerColumn(field) && !CheckSqlName(context, ServerObjectName(field.name))) return false;
    return true;
}

bool LeavesFieldsOut(const std::vector<HostFieldShape>& fields) {
    for (const HostFieldShape& field : fields)
        if (!HasServerColumn(field)) return true;
    return false;
}

// Steps 2 to 8 on an open connection.
std::int32_t ExportOnConnection(PluginContext& context, DBPROCESS* dbproc, std::string database,
                                std::int16_t hostTable) {
    if (database.empty() || hostTable == 0) {                                              // 2
        auto choice = RunExportChoiceDialog(context, dbproc);
        if (!choice) return kExportCancelled;
        database = std::move(choice->database);
        hostTable = choice->hostTable;
    }
    const std::string hostTableName = GetTableName(context, hostTable);                    // 3
    const std::string serverTable = ServerObjectName(hostTableName);
    const std::vector<HostFieldShape> fields = ReadHostFields(context, hostTable);
    if (!NamesAreSafe(context, serverTable, fields)) return kExportFailed;
    if (!UseDatabase(context, dbproc, database)) return kExportFailed;
    if (ReplaceExistingTable(context, dbproc, serverTable) != ReplaceAnswer::NoTable)      // 4
        return kExportFailed;
    ShowBusyCursor();                                                                       // 5
    ShowProgressMessage(context, ProgressItem::CreatingTable, hostTableName);
    if (RunStatement(context, dbproc, CreateTableStatement(serverTable, fields)))          // 6
        return kExportFailed;
    ShowProgressMessage(context, ProgressItem::CreatingIndexes, serverTable);             // 7
    for (const HostFieldShape& field : fields) {
        if (!field.indexed || !HasServerColumn(field)) continue;
        if (RunStatement(context, dbproc, CreateIndexStatement(serverTable, field))) return kExportFailed;
    }
    return LeavesFieldsOut(fields) ? kExportFieldsLeftOut : kExportDone;                   // 8
}

}  // namespace

ReplaceAnswer ReplaceExistingTable(PluginContext& context, DBPROCESS* dbproc, std::string_view serverTable) {
    if (!context.db->dbdead(dbproc)) FlushResults(context, dbproc);                        // 1
    ShowProgressMessage(context, ProgressItem::LookingForTable);
    bool failed = false;                                                                    // 2
    const std::optional<char> type = ObjectType(context, dbproc, serverTable, failed);      // 3
    if (failed) return ReplaceAnswer::Failed;
    if (!type) return ReplaceAnswer::NoTable;
    if (*type != kUserTableType) {
        ShowMessageAlert(kMessageNotATable);
        return ReplaceAnswer::NotATable;
    }
    if (!AskConfirmation(kQuestionReplaceTable)) return ReplaceAnswer::Declined;            // 4
    ShowProgressMessage(context, ProgressItem::DroppingTable, serverTable);                // 5
    return RunStatement(context, dbproc, DropTableStatement(serverTable)) ? ReplaceAnswer::Failed
                                                                          : ReplaceAnswer::NoTable;
}

std::int32_t ExportStructure(PluginContext& context, tb::Handle source, std::string_view database,
                             std::int16_t hostTable) {
    TemporaryConnection connection(context, source);                                        // 1
    if (!connection.isOpen()) return kExportFailed;
    const std::int32_t result = ExportOnConnection(context, connection.dbproc(), std::string(database), hostTable);
    ShowArrowCursor();                                                                      // 9
    CloseMessageWindow(context);
    return result;
}

}  // namespace kivo
