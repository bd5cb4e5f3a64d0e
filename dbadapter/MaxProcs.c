/* dbsetmaxprocs within DB-Library's limits: from 1 to the size of FreeTDS's
 * connection table. FreeTDS itself accepts any positive count and then sizes
 * (and walks) its connection table by it; a count outside the limits is
 * refused with SYBEMPLL. */
#include "Adapter.h"

enum { kMaxProcsLimit = 4096 }; /* FreeTDS's connection table */

typedef RETCODE (*SetMaxProcsFn)(int);

KIVO_EXPORT RETCODE dbsetmaxprocs(int maxprocs) {
    NEXT_ENTRY(SetMaxProcsFn, dbsetmaxprocs);
    if (maxprocs < 1 || maxprocs > kMaxProcsLimit) {
        KivoRaiseError(NULL, EXPROGRAM, SYBEMPLL);
        return FAIL;
    }
    return next_dbsetmaxprocs(maxprocs);
}
