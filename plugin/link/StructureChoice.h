// The choice dialogs of structure transfer, run when a command is not given
// its names: export (a host table and a server database, dialog 13265) and
// import (a server table or view, dialog 13273).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "plugin/dblib/DbTypes.h"

namespace kivo {

struct PluginContext;

inline constexpr std::int16_t kExportChoiceDialog = 13265;
inline constexpr std::int16_t kImportChoiceDialog = 13273;

struct ExportChoice {
    std::int16_t hostTable = 0;
    std::string database;
};

// The chosen host table and database; nullopt when cancelled. Sets OK.
std::optional<ExportChoice> RunExportChoiceDialog(PluginContext& context, DBPROCESS* dbproc);

// The chosen table or view name; nullopt when cancelled or nothing was chosen. Sets OK.
std::optional<std::string> RunImportChoiceDialog(PluginContext& context, DBPROCESS* dbproc);

}  // namespace kivo
