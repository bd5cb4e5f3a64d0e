// The column names of a server table, as the query builder, its key
// condition and the SQL editor list them: the table looked up among the
// user tables and views of the current database, then its columns.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/dblib/DbTypes.h"

namespace kivo {

struct PluginContext;

// Reported when the columns of a table that exists cannot be read.
inline constexpr int kMsgColumnNamesUnreadable = 1044;

enum class TimestampColumn { Listed, Left };

// The names in server order, in host characters. Empty when the table is not
// found (nothing reported); nullopt after message 1044 when the column query fails.
std::optional<std::vector<std::string>> ServerColumnNames(PluginContext& context, DBPROCESS* dbproc,
                                                          std::string_view tableName, TimestampColumn timestamp);

}  // namespace kivo
