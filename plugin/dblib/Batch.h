// Sending Transact-SQL batches: appending host text to a connection's command
// buffer, executing it (recording LastCommand), and the batch helpers every
// feature uses (run, run and discard, transaction test, type procedure).
#pragma once

#include <cstdint>
#include <string_view>

#include "plugin/dblib/DbTypes.h"

namespace kivo {

struct PluginContext;

// Converts host text to the server's characters and appends it with dbcmd.
RETCODE SendCommandText(PluginContext& context, DBPROCESS* dbproc, std::string_view hostText);

// Copies the first 250 characters of the command buffer into the registered
// connection's LastCommand (temporary connections are neither recorded nor
// traced), then dbsqlexec.
RETCODE ExecuteBatch(PluginContext& context, DBPROCESS* dbproc, bool trace);

// Send, execute (traced) and read the first result header. True on failure;
// the rows of the first result set stay pending for the caller.
bool RunBatch(PluginContext& context, DBPROCESS* dbproc, std::string_view hostText);

// Send, execute (traced), then read and drop every result set and row.
// True on failure. Plain library calls: no availability marking.
bool RunBatchDiscardRows(PluginContext& context, DBPROCESS* dbproc, std::string_view hostText);

// Whether the connection has an open transaction ("select @@trancount");
// true whenever the answer cannot be read. The rest of the result is flushed.
bool InTransaction(PluginContext& context, DBPROCESS* dbproc);

// Runs "sp_GetTypeQX "table","column"" (both names as string literals, so
// no character of theirs can change the statement) and returns the first 16
// bits of column 1 of its first row; 0 after message 1073 when any step
// fails. Always flushes.
std::int16_t ServerTypeProcedure(PluginContext& context, DBPROCESS* dbproc, std::string_view table,
                                 std::string_view column);

}  // namespace kivo
