// Commands 60, 61, 63 and 64. The list commands take a login record (a
// temporary connection for the command) or a connection record (used as it
// is) and fetch a fixed catalog query into the named arrays.
#include "plugin/dblib/CatalogCommands.h"

#include <string>
#include <vector>

#include "plugin/core/CommandCall.h"
#include "plugin/core/PluginContext.h"
#include "plugin/dblib/ArrayFetch.h"
#include "plugin/dblib/Batch.h"
#include "plugin/dblib/Catalog.h"
#include "plugin/dblib/CatalogColumns.h"
#include "plugin/dblib/Connection.h"
#include "plugin/dblib/DbFunctionTable.h"
#include "plugin/dblib/ResultLoop.h"

namespace kivo {

namespace {

inline constexpr int kSourceArgument = 0;

// Arguments by position.
namespace list_databases { inline constexpr int kArray = 1; }
namespace list_tables { inline constexpr int kDatabase = 1, kNames = 2, kTypes = 3; }
namespace use_database { inline constexpr int kDatabase = 1; }
namespace list_columns { inline constexpr int kDatabase = 1, kTable = 2, kNames = 3, kTypes = 4; }

// The target arrays named by the arguments, up to the first empty name.
ArrayTargetList Targets(const CommandCall& call, std::initializer_list<int> arguments) {
    std::vector<std::string_view> names;
    for (const int argument : arguments) names.push_back(call.stringArg(argument));
    return BuildArrayTargetList(names, names.size());
}

}  // namespace

void ListDatabasesCommand(CommandCall& call) {
    PluginContext& context = call.context();
    TemporaryConnection source(context, call.handleArg(kSourceArgument));                     // 1, 4
    if (!source.isOpen()) return call.setFlag(false);
    if (context.db->dbuse(source.dbproc(), std::string(kMasterDatabase).c_str()) != SUCCEED)  // 2
        return call.setFlag(false);
    ArrayTargetList targets = Targets(call, {list_databases::kArray});                         // 3
    call.setFlag(FetchIntoArrays(context, source.dbproc(), kDatabaseListQuery, targets) == 1);
}

void ListTablesCommand(CommandCall& call) {
    PluginContext& context = call.context();
    TemporaryConnection source(context, call.handleArg(kSourceArgument));  // 1, 4
    if (!source.isOpen()) return call.setFlag(false);
    const std::string_view database = call.stringArg(list_tables::kDatabase);
    if (!database.empty() && !UseDatabase(context, source.dbproc(), database))  // 2
        return call.setFlag(false);
    ArrayTargetList targets = Targets(call, {list_tables::kNames, list_tables::kTypes});  // 3
    call.setFlag(FetchIntoArrays(context, source.dbproc(), kTableListQuery, targets) > 0);
}

void UseDatabaseCommand(CommandCall& call) {
    call.setFlag(UseDatabase(call.context(), call.dbproc(), call.stringArg(use_database::kDatabase)));
}

void ListColumnsCommand(CommandCall& call) {
    PluginContext& context = call.context();
    TemporaryConnection source(context, call.handleArg(kSourceArgument));  // 1, 5
    if (!source.isOpen()) return call.setFlag(false);
    if (!UseDatabase(context, source.dbproc(), call.stringArg(list_columns::kDatabase)))  // 2
        return call.setFlag(false);
    const auto id = LookUpTableId(context, source.dbproc(), call.stringArg(list_columns::kTable));  // 3
    if (!id) return call.setFlag(false);
    ArrayTargetList targets = Targets(call, {list_columns::kNames, list_columns::kTypes});  // 4
    call.setFlag(FetchIntoArrays(context, source.dbproc(), ColumnListQuery(*id), targets) >= 0);
}

}  // namespace kivo
