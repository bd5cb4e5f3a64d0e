/* dbmorerows for FreeTDS: whether rows of the current result set are still
 * waiting to be read. FreeTDS keeps no such flag, so the four calls that move
 * through a result (dbresults, dbnextrow, dbcancel, dbcanquery) are wrapped
 * here; each wrapper calls FreeTDS's own function and updates the flag. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

#include <sybfront.h>
#include <sybdb.h>

#define KIVO_EXPORT __attribute__((visibility("default")))

KIVO_EXPORT RETCODE dbmorerows(DBPROCESS* dbproc);

/* ---- pending-rows flag per connection ----------------------------------- */
/* A short list keyed by the DBPROCESS address; an address seen again (a new
 * connection where a closed one lived) reuses its slot, and every dbresults
 * rewrites the flag before dbmorerows can read it. */
typedef struct {
    DBPROCESS* dbproc;
    int rowsPending;
} RowState;

static RowState* g_states = NULL;
static size_t g_stateCount = 0;
static size_t g_stateCapacity = 0;

static RowState* FindState(DBPROCESS* dbproc, int create) {
    for (size_t i = 0; i < g_stateCount; ++i)
        if (g_states[i].dbproc == dbproc) return &g_states[i];
    if (!create) return NULL;
    if (g_stateCount == g_stateCapacity) {
        size_t capacity = g_stateCapacity ? g_stateCapacity * 2 : 8;
        RowState* grown = (RowState*)realloc(g_states, capacity * sizeof *grown);
        if (!grown) return NULL;
        g_states = grown;
        g_stateCapacity = capacity;
    }
    g_states[g_stateCount].dbproc = dbproc;
    g_states[g_stateCount].rowsPending = 0;
    return &g_states[g_stateCount++];
}

static void SetRowsPending(DBPROCESS* dbproc, int pending) {
    RowState* state = FindState(dbproc, pending);
    if (state) state->rowsPending = pending;
}

/* ---- FreeTDS's own definitions ------------------------------------------- */
/* The adapter's names come first in its lookup scope, so FreeTDS's functions
 * are found as the next definition after this library. */
typedef RETCODE (*ResultFn)(DBPROCESS*);
typedef STATUS (*RowFn)(DBPROCESS*);

static void* NextDefinition(const char* name) {
    void* entry = dlsym(RTLD_NEXT, name);
    if (!entry) abort(); /* the adapter is useless without FreeTDS */
    return entry;
}

#define NEXT_ENTRY(type, name)                                      \
    static type next_##name = NULL;                                 \
    if (!next_##name) {                                             \
        void* entry = NextDefinition(#name);                        \
        memcpy(&next_##name, &entry, sizeof entry);                 \
    }

/* ---- the wrappers --------------------------------------------------------- */
KIVO_EXPORT RETCODE dbresults(DBPROCESS* dbproc) {
    NEXT_ENTRY(ResultFn, dbresults);
    RETCODE r = next_dbresults(dbproc);
    SetRowsPending(dbproc, r == SUCCEED && dbnumcols(dbproc) > 0);
    return r;
}

KIVO_EXPORT STATUS dbnextrow(DBPROCESS* dbproc) {
    NEXT_ENTRY(RowFn, dbnextrow);
    STATUS r = next_dbnextrow(dbproc);
    if (r == NO_MORE_ROWS || r == FAIL) SetRowsPending(dbproc, 0);
    return r;
}

KIVO_EXPORT RETCODE dbcancel(DBPROCESS* dbproc) {
    NEXT_ENTRY(ResultFn, dbcancel);
    SetRowsPending(dbproc, 0);
    return next_dbcancel(dbproc);
}

KIVO_EXPORT RETCODE dbcanquery(DBPROCESS* dbproc) {
    NEXT_ENTRY(ResultFn, dbcanquery);
    SetRowsPending(dbproc, 0);
    return next_dbcanquery(dbproc);
}

/* SUCCEED while rows of the current result set have not all been read. */
KIVO_EXPORT RETCODE dbmorerows(DBPROCESS* dbproc) {
    RowState* state = FindState(dbproc, 0);
    return state && state->rowsPending ? SUCCEED : FAIL;
}
