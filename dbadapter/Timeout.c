/* db__getDbTimeout for FreeTDS: the query timeout in seconds as last set with
 * dbsettime. FreeTDS keeps it internally, so dbsettime is wrapped here: the
 * wrapper calls FreeTDS's own function and remembers what it accepted.
 * dbsettime and dbsetlogintime also refuse negative timeouts. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>

#include "Adapter.h"

KIVO_EXPORT int db__getDbTimeout(DBPROCESS* dbproc);

/* FreeTDS's default: no timeout. */
static int g_timeoutSeconds = 0;

typedef RETCODE (*SetTimeFn)(int);

/* A negative timeout is refused with SYBEITIM: FreeTDS would take it and
 * then stop the process at the next wait for the server. */
static int TimeoutValid(int seconds) {
    if (seconds >= 0) return 1;
    KivoRaiseError(NULL, EXPROGRAM, SYBEITIM);
    return 0;
}

KIVO_EXPORT RETCODE dbsetlogintime(int seconds) {
    NEXT_ENTRY(SetTimeFn, dbsetlogintime);
    return TimeoutValid(seconds) ? next_dbsetlogintime(seconds) : FAIL;
}

KIVO_EXPORT RETCODE dbsettime(int seconds) {
    static SetTimeFn next_dbsettime = NULL;
    if (!next_dbsettime) *(void**)&next_dbsettime = dlsym(RTLD_NEXT, "dbsettime");
    if (!next_dbsettime) return FAIL;
    if (!TimeoutValid(seconds)) return FAIL;
    RETCODE r = next_dbsettime(seconds);
    if (r == SUCCEED) g_timeoutSeconds = seconds;
    return r;
}

/* The argument is not used: the timeout is the same for every connection. */
KIVO_EXPORT int db__getDbTimeout(DBPROCESS* dbproc) {
    (void)dbproc;
    return g_timeoutSeconds;
}
