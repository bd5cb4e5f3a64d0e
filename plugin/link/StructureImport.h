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

// A given server table name keeps at most this many characters.
inline constexpr std::size_t kMaxImportTableName = 29;
// Every imported column becomes a field of this alpha length (used by alpha fields).
inline constexpr std::int16_t kImportAlphaLength = 80;
// Reported when the column list cannot be read.
inline constexpr int kMsgColumnsUnreadable = 1013;

// Command 92 on a login record or a connection record.
std::int32_t ImportStructure(PluginContext& context, tb::Handle source, std::string_view serverTable);

}  // namespace kivo
