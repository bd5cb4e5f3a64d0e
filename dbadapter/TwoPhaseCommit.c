/* Two-phase commit for FreeTDS, which only stubs these calls: each is a
 * remote procedure call to the commit service's procedures (sp_start_xact,
 * sp_commit_xact, sp_abort_xact, sp_remove_xact, sp_scan_xact, sp_stat_xact)
 * on a connection opened with open_commit. A procedure succeeds when the
 * call goes through and its return status is 0; the server's messages reach
 * the application's handlers as for any other call. */
#include <stdio.h>
#include <string.h>

#include <sybfront.h>
#include <sybdb.h>

#define KIVO_EXPORT __attribute__((visibility("default")))

/* The commit service the transaction name points at when none is given. */
static const char kDefaultService[] = "DSCOMMIT";
/* What stat_xact returns when the request fails. */
enum { kStatusRequestFailed = -1 };

typedef struct {
    const char* name;
    int type;         /* SYBINT4 or SYBCHAR */
    DBINT number;     /* for SYBINT4 */
    const char* text; /* for SYBCHAR; null or empty passes a null value */
} CommitParam;

static CommitParam IntParam(const char* name, DBINT number) {
    CommitParam p = {name, SYBINT4, number, NULL};
    return p;
}

static CommitParam TextParam(const char* name, const char* text) {
    CommitParam p = {name, SYBCHAR, 0, text};
    return p;
}

static RETCODE AddParam(DBPROCESS* dbproc, CommitParam* p) {
    if (p->type == SYBINT4) return dbrpcparam(dbproc, p->name, 0, SYBINT4, -1, -1, (BYTE*)&p->number);
    const DBINT length = p->text ? (DBINT)strlen(p->text) : 0;
    return dbrpcparam(dbproc, p->name, 0, SYBCHAR, -1, length, (BYTE*)p->text);
}

/* Column 1 of the current row: an integer column as its value, a character
 * column as its first character; *value is left alone for a null. */
static void ReadFirstColumn(DBPROCESS* dbproc, DBINT* value) {
    const BYTE* data = dbdata(dbproc, 1);
    const DBINT length = dbdatlen(dbproc, 1);
    if (data == NULL || length <= 0) return;
    const int type = dbcoltype(dbproc, 1);
    if (type == SYBCHAR || type == SYBVARCHAR || type == SYBTEXT)
        *value = data[0];
    else
        dbconvert(dbproc, type, data, length, SYBINT4, (BYTE*)value, (DBINT)sizeof *value);
}

/* Calls `procedure` with `params` and reads all its results. When `first`
 * is given it receives column 1 of the first row, and a call without rows
 * fails. SUCCEED when the procedure ran and returned status 0. */
static RETCODE CallCommitService(DBPROCESS* dbproc, const char* procedure, CommitParam* params, int count,
                                 DBINT* first) {
    if (dbproc == NULL) return FAIL;
    if (dbrpcinit(dbproc, procedure, 0) != SUCCEED) return FAIL;
    for (int i = 0; i < count; ++i)
        if (AddParam(dbproc, &params[i]) != SUCCEED) return FAIL;
    if (dbrpcsend(dbproc) != SUCCEED || dbsqlok(dbproc) != SUCCEED) return FAIL;
    int rowSeen = 0;
    RETCODE results;
    while ((results = dbresults(dbproc)) == SUCCEED) {
        STATUS row;
        while ((row = dbnextrow(dbproc)) != NO_MORE_ROWS && row != FAIL) {
            if (first != NULL && !rowSeen && dbnumcols(dbproc) >= 1) ReadFirstColumn(dbproc, first);
            rowSeen = 1;
        }
    }
    if (results == FAIL) return FAIL;
    if (dbhasretstat(dbproc) && dbretstatus(dbproc) != 0) return FAIL;
    if (first != NULL && !rowSeen) return FAIL;
    return SUCCEED;
}

/* An empty server name, like none, opens the default server. */
KIVO_EXPORT DBPROCESS* open_commit(LOGINREC* login, char* servername) {
    return dbopen(login, servername != NULL && servername[0] != '\0' ? servername : NULL);
}

KIVO_EXPORT void close_commit(DBPROCESS* connect) {
    if (connect != NULL) dbclose(connect);
}

/* The commit id of a new distributed transaction, or 0 when the service refused. */
KIVO_EXPORT DBINT start_xact(DBPROCESS* connect, char* application_name, char* xact_name, int site_count) {
    CommitParam params[] = {TextParam("@applname", application_name), TextParam("@xactname", xact_name),
                            IntParam("@sitecount", site_count)};
    DBINT commid = 0;
    if (CallCommitService(connect, "sp_start_xact", params, 3, &commid) != SUCCEED) return 0;
    return commid;
}

KIVO_EXPORT RETCODE commit_xact(DBPROCESS* connect, DBINT commid) {
    CommitParam params[] = {IntParam("@commid", commid)};
    return CallCommitService(connect, "sp_commit_xact", params, 1, NULL);
}

KIVO_EXPORT RETCODE abort_xact(DBPROCESS* connect, DBINT commid) {
    CommitParam params[] = {IntParam("@commid", commid)};
    return CallCommitService(connect, "sp_abort_xact", params, 1, NULL);
}

/* `n` sites are done with the transaction; the service forgets it when none is left. */
KIVO_EXPORT RETCODE remove_xact(DBPROCESS* connect, DBINT commid, int n) {
    CommitParam params[] = {IntParam("@commid", commid), IntParam("@sitecount", n)};
    return CallCommitService(connect, "sp_remove_xact", params, 2, NULL);
}

/* Reads the service's record of the transaction (of all when commid is -1);
 * SUCCEED when the service knows it. */
KIVO_EXPORT RETCODE scan_xact(DBPROCESS* connect, DBINT commid) {
    CommitParam params[] = {IntParam("@commid", commid)};
    return CallCommitService(connect, "sp_scan_xact", params, 1, NULL);
}

/* 'a' (aborted), 'b' (begun), 'c' (committed), 'u' (unknown), or -1 when the request failed. */
KIVO_EXPORT DBINT stat_xact(DBPROCESS* connect, DBINT commid) {
    CommitParam params[] = {IntParam("@commid", commid)};
    DBINT status = kStatusRequestFailed;
    if (CallCommitService(connect, "sp_stat_xact", params, 1, &status) != SUCCEED) return kStatusRequestFailed;
    return status;
}

/* "commid:service.xact_name": the commit id first, then the service to ask
 * when the transaction must be recovered, then the application's name.
 * `result` must hold both names, the id, two separators and a NUL. */
KIVO_EXPORT void build_xact_string(char* xact_name, char* service_name, DBINT commid, char* result) {
    if (result == NULL) return;
    const char* service = service_name != NULL && service_name[0] != '\0' ? service_name : kDefaultService;
    sprintf(result, "%ld:%s.%s", (long)commid, service, xact_name != NULL ? xact_name : "");
}
