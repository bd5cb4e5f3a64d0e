// Command 92 in its documented steps: connection, name (or the choice
// dialog), the table's id, its columns, the field list, the host table, and
// the clean-up every path after the connection runs.
#include "plugin/link/StructureImport.h"

#include <optional>
#include <string>

#include "plugin/core/PluginContext.h"
#include "plugin/core/PluginMessage.h"
#include "plugin/dblib/Batch.h"
#include "plugin/dblib/CatalogColumns.h"
#include "plugin/dblib/Connection.h"
#include "plugin/dblib/DbFunctionTable.h"
#include "plugin/dblib/ResultLoop.h"
#include "plugin/host/FieldDefList.h"
#include "plugin/link/MessageWindow.h"
#include "plugin/link/StructureChoice.h"
#include "plugin/link/StructureStatements.h"
#include "plugin/link/StructureTypes.h"
#include "plugin/host/HostStructure.h"
#include "plugin/ui/DialogToolkit.h"
#include "plugin/ui/ToolkitAlerts.h"

namespace kivo {

namespace {

inline constexpr int kIdColumn = 1;
inline constexpr int kNameColumn = 1;
inline constexpr int kTypeColumn = 2;
inline constexpr int kStatusColumn = 3;
inline constexpr int kLengthColumn = 4;

// The raw bytes of a text column (the field list converts them itself).
std::string RawTextColumn(PluginContext& context, DBPROCESS* dbproc, int column) {
    const BYTE* data = context.db->dbdata(dbproc, column);
    const DBINT length = context.db->dbdatlen(dbproc, column);
    if (data == nullptr || length <= 0) return {};
    return std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
}

// Step 3: the object id of the user table or view; nullopt when the look-up
// fails or finds nothing.
std::optional<DBINT> TableId(PluginContext& context, DBPROCESS* dbproc, std::string_view table) {
    std::optional<DBINT> id;
    if (!RunBatch(context, dbproc, ImportTableIdQuery(table)) && ReadRow(context, dbproc) == REG_ROW)
        id = IntegerColumn(context, dbproc, kIdColumn);
    FlushResults(context, dbproc);
    return id;
}

// Step 6: one definition per column row; false when the list could not grow
// (the host table is then not created from an incomplete list).
bool AppendColumns(PluginContext& context, DBPROCESS* dbproc, FieldDefList& list) {
    bool appended = true;
    while (ReadRow(context, dbproc) == REG_ROW) {
        if (!appended) continue;  // the remaining rows are read and dropped
        const auto type = static_cast<std::uint8_t>(IntegerColumn(context, dbproc, kTypeColumn).value_or(0));
        const auto status = static_cast<std::uint8_t>(IntegerColumn(context, dbproc, kStatusColumn).value_or(0));
        const std::int32_t length = IntegerColumn(context, dbproc, kLengthColumn).value_or(0);
        appended = AppendFieldDef(list, RawTextColumn(context, dbproc, kNameColumn),
                                  static_cast<std::int16_t>(HostFieldTypeFor(type, length)), kImportAlphaLength, status);
    }
    return appended;
}

// Whether the host has a table under the name the import would give it.
bool HostTableExists(const PluginContext& context, std::string_view table) {
    const std::string_view name = table.substr(0, kMaxHostTableName);
    for (std::int16_t t = CountTables(context); t >= 1; --t)
        if (GetTableName(context, t) == name) return true;
    return false;
}

// Steps 4 to 7 for the table `id`, found under `table`: kImportFound, or
// kImportNotFound when the host refused to create the table.
std::int32_t CreateHostTableFromColumns(PluginContext& context, DBPROCESS* dbproc, std::string_view table, DBINT id) {
    if (RunBatch(context, dbproc, ImportColumnsQuery(id))) {                   // 4
        FlushResults(context, dbproc);
        ReportPluginMessage(context, kMsgColumnsUnreadable, kSeverityError);
        return kImportFound;
    }
    auto list = NewFieldDefList(context);                                       // 5
    if (!list) {
        FlushResults(context, dbproc);
        return kImportFound;
    }
    ShowBusyCursor();                                                           // 6
    const bool complete = AppendColumns(context, dbproc, *list);
    FlushResults(context, dbproc);
    const bool refused = complete && CreateHostTable(context, *list, table) != 0;  // 7
    ShowArrowCursor();
    return refused ? kImportNotFound : kImportFound;
}

// Steps 2 to 7 on an open connection.
std::int32_t ImportOnConnection(PluginContext& context, DBPROCESS* dbproc, std::string_view given) {
    std::string table(given);                                                  // 2
    if (table.empty()) {
        auto choice = RunImportChoiceDialog(context, dbproc);
        if (!choice || choice->empty()) return kImportNotFound;
        table = std::move(*choice);
    }
    const std::optional<DBINT> id = TableId(context, dbproc, table);           // 3
    if (!id) return kImportNotFound;
    if (HostTableExists(context, table)) {                                     // never replaced
        ShowMessageAlert(kMessageHostTableExists, {table.substr(0, kMaxHostTableName), {}, {}});
        return kImportNotFound;
    }
    return CreateHostTableFromColumns(context, dbproc, table, *id);            // 4-7
}

}  // namespace

std::int32_t ImportStructure(PluginContext& context, tb::Handle source, std::string_view serverTable) {
    TemporaryConnection connection(context, source);                            // 1
    if (!connection.isOpen()) return kImportNotFound;
    const std::int32_t result = ImportOnConnection(context, connection.dbproc(), serverTable);
    CloseMessageWindow(context);                                                // 8
    return result;
}

}  // namespace kivo
