// TransferBoundRow: the current row of a result moved into the host fields
// and variables its columns are bound to, last column first (commands 9 and
// 27, and the table link's row loop).
#pragma once

#include "plugin/dblib/DbTypes.h"
#include "toolbox/Memory.h"

namespace kivo {

struct PluginContext;

// Transfers columns min(entries, dbnumcols) down to 1 of the current row into
// their bound targets. Host errors are ignored; conversion problems show
// their alerts and skip that column. Stores each column's server type into
// its binding.
void TransferBoundRow(PluginContext& context, DBPROCESS* dbproc, tb::Handle bindings);

}  // namespace kivo
