// Structure export (command 84): a server table, and an index for every
// indexed field, created from a host table's definition, replacing an
// existing server table of that name when the user agrees.
#pragma once

#include <cstdint>
#include <string_view>

#include "plugin/dblib/DbTypes.h"
#include "toolbox/Memory.h"

namespace kivo {

struct PluginContext;

// Results of command 84.
inline constexpr std::int32_t kExportDone = 1;
inline constexpr std::int32_t kExportFailed = 0;
inline constexpr std::int32_t kExportCancelled = -1;
inline constexpr std::int32_t kExportFieldsLeftOut = -4;

// What replacing an existing table answered; only NoTable lets export go on.
enum class ReplaceAnswer : std::int32_t {
    NoTable = 0,     // none existed, or it was dropped
    Failed = 1,      // the look-up or the drop failed
    Declined = -2,   // the user kept the existing table
    NotATable = -3,  // a view or another object has the name
};

// Texts of the replace path's alerts (ToolkitAlerts.h): item 1 of each list.
inline constexpr std::int16_t kMessageNotATable = 1;
inline constexpr std::int16_t kQuestionReplaceTable = 1;

// Drops the table `serverTable` of the current database when it exists, is
// a user table and the user agrees.
ReplaceAnswer ReplaceExistingTable(PluginContext& context, DBPROCESS* dbproc, std::string_view serverTable);

// Command 84 on a login record or a connection record.
std::int32_t ExportStructure(PluginContext& context, tb::Handle source, std::string_view database,
                             std::int16_t hostTable);

}  // namespace kivo
