/* db__getDbTimeout for FreeTDS: the query timeout in seconds as last set with
 * dbsettime. FreeTDS keeps it internally, so dbsettime is wrapped here: the
 * wrapper calls FreeTDS's own function and remembers what it accepted. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>

#include <sybfront.h>
#include <sybdb.h>

#define KIVO_EXPORT __attribute__((visibility("default")))

KIVO_EXPORT int db__getDbTimeout(DBPROCESS* dbproc);

/* FreeTDS's default: no timeout. */
static int g_timeoutSeconds = 0;

typedef RETCODE (*SetTimeFn)(int);

KIVO_EXPORT RETCODE dbsettime(int seconds) {
    static SetTimeFn next_dbsettime = NULL;
    if (!next_dbsettime) *(void**)&next_dbsettime = dlsym(RTLD_NEXT, "dbsettime");
    if (!next_dbsettime) return FAIL;
    RETCODE r = next_dbsettime(seconds);
    if (r == SUCCEED) g_timeoutSeconds = seconds;
    return r;
}

/* The argument is not used: the timeout is the same for every connection. */
KIVO_EXPORT int db__getDbTimeout(DBPROCESS* dbproc) {
    (void)dbproc;
    return g_timeoutSeconds;
}
