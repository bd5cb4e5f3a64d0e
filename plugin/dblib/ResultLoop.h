// The result-loop routines every feature uses to read or discard a batch's
// results. Each returns DB-Library's own code and marks the connection
// available (dbsetavail) as soon as it knows no result remains pending.
#pragma once

#include "plugin/dblib/DbTypes.h"

namespace kivo {

struct PluginContext;

// dbresults; marks available after NO_MORE_RESULTS, after FAIL or a set
// without rows when no more commands follow.
RETCODE ReadResults(PluginContext& context, DBPROCESS* dbproc);

// dbnextrow; marks available at NO_MORE_ROWS when no more commands follow.
STATUS ReadRow(PluginContext& context, DBPROCESS* dbproc);

// dbcancel; marks available on SUCCEED.
RETCODE CancelResults(PluginContext& context, DBPROCESS* dbproc);

// dbcanquery; marks available on SUCCEED when no more commands follow.
RETCODE CanQuery(PluginContext& context, DBPROCESS* dbproc);

// Discards everything pending: a cancel when CancelOnFlush is set, otherwise
// every remaining row and result set read and dropped. Stops at the first
// FAIL, leaving the connection unavailable.
RETCODE FlushResults(PluginContext& context, DBPROCESS* dbproc);

}  // namespace kivo
