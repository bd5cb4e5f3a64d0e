// Structure import (command 92): a host table whose fields follow the
// columns of a server table or view.
#pragma once

#include <cstdint>
#include <string_view>

#include "toolbox/Memory.h"

namespace kivo {

struct PluginContext;

// Results of command 92.
inline constexpr std::int32_t kImportFound = -1;   // found and its structure processed
inline constexpr std::int32_t kImportNotFound = 0;  // not found, cancelled or failed

// Every imported column becomes a field of this alpha length (used by alpha fields).
inline constexpr std::int16_t kImportAlphaLength = 80;
// Reported when the column list cannot be read.
inline constexpr int kMsgColumnsUnreadable = 1013;
// Information text 4: the host table ^1 exists already, so nothing was imported.
inline constexpr std::int16_t kMessageHostTableExists = 4;

// Command 92 on a login record or a connection record. A given server table
// name is taken whole. A host table of the name the import would create is
// never replaced: the user is told, and the result is kImportNotFound, as
// when the host refuses to create the table.
std::int32_t ImportStructure(PluginContext& context, tb::Handle source, std::string_view serverTable);

}  // namespace kivo
