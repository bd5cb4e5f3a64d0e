// Reading single values of the current row for the catalog look-ups and the
// structure transfer: a text column in host characters, an integer column of
// any integer width.
#pragma once

#include <optional>
#include <string>

#include "plugin/dblib/DbTypes.h"

namespace kivo {

struct PluginContext;

// Column `column` (from 1) of the current row as host text; empty for null.
std::string TextColumn(PluginContext& context, DBPROCESS* dbproc, int column);

// Column `column` of the current row read as an integer (tinyint, bit,
// smallint, int); nullopt for null data or another type.
std::optional<DBINT> IntegerColumn(PluginContext& context, DBPROCESS* dbproc, int column);

}  // namespace kivo
