// Result-loop routines with availability marking: a connection is marked
// available again once none of its results remain pending, so dbisavail
// (and ConnectionStatus) tells whether a batch is still being read.
#include "plugin/dblib/ResultLoop.h"

#include "plugin/core/PluginContext.h"
#include "plugin/dblib/DbFunctionTable.h"

namespace kivo {

namespace {

// Passes DB-Library's result codes through to the caller and, on the way, marks the connection
// available once nothing is left to read. A FAIL from dbmorecmds means that no command follows; it
// is asked only where a result set has ended, been dropped or failed, so fetching an ordinary row
// costs no extra call.
bool NoMoreCommands(const DbFunctionTable& db, DBPROCESS* dbproc) { return db.dbmorecmds(dbproc) == FAIL; }

}  // namespace

RETCODE ReadResults(PluginContext& context, DBPROCESS* dbproc) {
    const DbFunctionTable& db = *context.db;
    const RETCODE r = db.dbresults(dbproc);
    // SUCCEED with dbrows giving FAIL is a command without rows, such as an update. A set with
    // rows is not drained here: it stays pending until ReadRow meets NO_MORE_ROWS.
    const bool drained = (r == FAIL && NoMoreCommands(db, dbproc)) ||
                         (r == SUCCEED && db.dbrows(dbproc) == FAIL && NoMoreCommands(db, dbproc)) ||
                         r == NO_MORE_RESULTS;
    if (drained) db.dbsetavail(dbproc);
    return r;
}

STATUS ReadRow(PluginContext& context, DBPROCESS* dbproc) {
    const DbFunctionTable& db = *context.db;
    const STATUS r = db.dbnextrow(dbproc);
    if (r == NO_MORE_ROWS && NoMoreCommands(db, dbproc)) db.dbsetavail(dbproc);
    return r;
}

RETCODE CancelResults(PluginContext& context, DBPROCESS* dbproc) {
    const DbFunctionTable& db = *context.db;
    const RETCODE r = db.dbcancel(dbproc);
    // A cancel drops the whole batch, so dbmorecmds need not be asked.
    if (r == SUCCEED) db.dbsetavail(dbproc);
    return r;
}

RETCODE CanQuery(PluginContext& context, DBPROCESS* dbproc) {
    const DbFunctionTable& db = *context.db;
    const RETCODE r = db.dbcanquery(dbproc);
    if (r == SUCCEED && NoMoreCommands(db, dbproc)) db.dbsetavail(dbproc);
    return r;
}

RETCODE FlushResults(PluginContext& context, DBPROCESS* dbproc) {
    if (context.cancelOnFlush) return CancelResults(context, dbproc);
    const DbFunctionTable& db = *context.db;
    RETCODE r = SUCCEED;
    // With two sets pending, the calls are dbcanquery, dbresults, dbcanquery, and the loop then
    // ends with SUCCEED.
    for (;;) {
        r = db.dbcanquery(dbproc);
        if (r == FAIL || NoMoreCommands(db, dbproc)) break;
        r = db.dbresults(dbproc);
        if (r == FAIL) break;
    }
    if (r != FAIL) db.dbsetavail(dbproc);
    return r;
}

}  // namespace kivo
