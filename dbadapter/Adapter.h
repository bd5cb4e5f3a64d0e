/* What the adapter's files share: the export mark, the lookup of FreeTDS's
 * own definition of a name the adapter wraps, and the report of an error
 * through the error handler the program installed with dberrhandle. */
#ifndef KIVO_DBADAPTER_ADAPTER_H
#define KIVO_DBADAPTER_ADAPTER_H

#include <string.h>

#include <sybfront.h>
#include <sybdb.h>

#define KIVO_EXPORT __attribute__((visibility("default")))

/* DB-Library's error severities that FreeTDS's header leaves out. */
#ifndef EXPROGRAM
#define EXPROGRAM 7  /* a coding error in the program */
#endif
#ifndef EXCOMM
#define EXCOMM 9     /* the connection to the server failed */
#endif
#ifndef EXRESOURCE
#define EXRESOURCE 8 /* out of memory or another resource */
#endif

/* FreeTDS's definition of `name`: the adapter's names come first in its
 * lookup scope, so FreeTDS's function is the next definition after it. */
void* KivoNextDefinition(const char* name);

#define NEXT_ENTRY(type, name)                                      \
    static type next_##name = NULL;                                 \
    if (!next_##name) {                                             \
        void* entry = KivoNextDefinition(#name);                    \
        memcpy(&next_##name, &entry, sizeof entry);                 \
    }

/* Reports DB-Library error `number` (text from dberrstr) with `severity` to
 * the installed error handler, as FreeTDS does for its own errors. */
/* The adapter's own texts for DB-Library error numbers (ErrorTexts.c). */
KIVO_EXPORT char* dberrstr(int errnum);

void KivoRaiseError(DBPROCESS* dbproc, int severity, int number);

/* After a batch call: when it failed because the connection died during it
 * (FreeTDS says nothing then), reports error 20017 (LostConnection.c). */
void KivoReportLostConnection(DBPROCESS* dbproc, int wasDead, RETCODE result);

#endif
