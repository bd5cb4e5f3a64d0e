/* The adapter's errors reach the program like FreeTDS's own: dberrhandle is
 * wrapped so the adapter knows the handler, and KivoRaiseError calls it.
 * Also the lookup of FreeTDS's definitions that every wrapper uses. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>

#include "Adapter.h"

void* KivoNextDefinition(const char* name) {
    void* entry = dlsym(RTLD_NEXT, name);
    if (!entry) abort(); /* the adapter is useless without FreeTDS */
    return entry;
}

static EHANDLEFUNC g_errorHandler = NULL;

typedef EHANDLEFUNC (*ErrHandleFn)(EHANDLEFUNC);

KIVO_EXPORT EHANDLEFUNC dberrhandle(EHANDLEFUNC handler) {
    NEXT_ENTRY(ErrHandleFn, dberrhandle);
    g_errorHandler = handler;
    return next_dberrhandle(handler);
}

void KivoRaiseError(DBPROCESS* dbproc, int severity, int number) {
    if (g_errorHandler) g_errorHandler(dbproc, severity, number, 0, dberrstr(number), NULL);
}
