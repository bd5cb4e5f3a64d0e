// The link's server transaction "QX_Tran" on its write connection: the
// statements that begin, commit and roll it back and set save points, and
// commands 77 (commit), 78 (rollback) and 79 (save point).
#pragma once

#include <string_view>

#include "plugin/dblib/DbTypes.h"
#include "toolbox/Memory.h"

namespace kivo {

struct PluginContext;

enum class TransactionVerb { Begin, Commit, Rollback, Save };

// Runs "<verb> tran <name>" on `dbproc` (`name` as it stands in the
// statement) and discards its results; whether the statement succeeded.
bool RunTransactionStatement(PluginContext& context, DBPROCESS* dbproc, TransactionVerb verb, std::string_view name);

// Command 77: 1 when the transaction was committed (or none was open) and a
// new one begun; 0 otherwise, and always on a link without transactions.
bool CommitLink(PluginContext& context, tb::Handle link);

// Command 78: with a save point name, rolls back to it; with an empty name,
// rolls back the whole transaction and begins a new one. 1 on success.
bool RollbackLink(PluginContext& context, tb::Handle link, std::string_view savePoint);

// Command 79: opens the write connection (and the transaction) when needed,
// then sets the save point. 1 on success.
bool SetLinkSavePoint(PluginContext& context, tb::Handle link, std::string_view savePoint);

}  // namespace kivo
