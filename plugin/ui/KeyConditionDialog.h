// The key-condition dialog of the query builder: a server column chosen from
// a pop-up and the host field or variable it must equal.
#pragma once

#include <string>
#include <string_view>

#include "plugin/dblib/DbTypes.h"

namespace kivo {

struct PluginContext;

inline constexpr std::int16_t kDlgKeyCondition = 13266;
inline constexpr std::int16_t kMenuKeyColumns = 13268;

// Edits `keyColumn` and `keyTarget` of a query on `tableName`; both stay as
// they were when the user cancels.
void EditKeyCondition(PluginContext& context, DBPROCESS* dbproc, std::string_view tableName, std::string& keyColumn,
                      std::string& keyTarget);

}  // namespace kivo
