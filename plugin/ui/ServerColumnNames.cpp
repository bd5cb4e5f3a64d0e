// Reading a server table's column names for the query dialogs.
#include "plugin/ui/ServerColumnNames.h"

#include <string>

#include "plugin/core/PluginMessage.h"
#include "plugin/dblib/Batch.h"
#include "plugin/dblib/Catalog.h"
#include "plugin/dblib/CatalogColumns.h"
#include "plugin/dblib/ResultLoop.h"

namespace kivo {
namespace {

constexpr std::string_view kColumnNamesQuery = "select name from syscolumns where id = $";
constexpr std::string_view kColumnNamesWithoutTimestampQuery =
    "select name from syscolumns where name != 'timestamp' and id = $";
constexpr int kNameColumn = 1;

}  // namespace

std::optional<std::vector<std::string>> ServerColumnNames(PluginContext& context, DBPROCESS* dbproc,
                                                          std::string_view tableName, TimestampColumn timestamp) {
    std::vector<std::string> names;
    const std::optional<DBINT> id = LookUpTableId(context, dbproc, tableName);
    if (!id) return names;
    std::string query(timestamp == TimestampColumn::Listed ? kColumnNamesQuery : kColumnNamesWithoutTimestampQuery);
    query += std::to_string(*id);
    SendCommandText(context, dbproc, query);
    if (ExecuteBatch(context, dbproc, false) != SUCCEED || ReadResults(context, dbproc) != SUCCEED) {
        FlushResults(context, dbproc);
        ReportPluginMessage(context, kMsgColumnNamesUnreadable, kSeverityError);
        return std::nullopt;
    }
    while (ReadRow(context, dbproc) == REG_ROW) names.push_back(TextColumn(context, dbproc, kNameColumn));
    FlushResults(context, dbproc);
    return names;
}

}  // namespace kivo
