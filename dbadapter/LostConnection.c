/* A connection the server ended between two commands: FreeTDS finds the end
 * of the connection while it reads the next batch's answer and fails without
 * an error. The batch calls (dbsqlok here, dbsqlexec in Browse.c, dbresults
 * in RowBuffer.c) report it so that the program hears of it once,
 * as error 20017 (unexpected end of the connection); later calls on the dead
 * connection get FreeTDS's own error 20047. */
#include "Adapter.h"

typedef RETCODE (*BatchFn)(DBPROCESS*);

void KivoReportLostConnection(DBPROCESS* dbproc, int wasDead, RETCODE result) {
    if (result == FAIL && dbproc != NULL && !wasDead && dbdead(dbproc)) KivoRaiseError(dbproc, EXCOMM, SYBESEOF);
}

KIVO_EXPORT RETCODE dbsqlok(DBPROCESS* dbproc) {
    NEXT_ENTRY(BatchFn, dbsqlok);
    const int wasDead = dbproc != NULL && dbdead(dbproc);
    const RETCODE r = next_dbsqlok(dbproc);
    KivoReportLostConnection(dbproc, wasDead, r);
    return r;
}
