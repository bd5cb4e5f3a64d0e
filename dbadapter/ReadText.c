/* dbreadtext and dbtextsize for FreeTDS. FreeTDS keeps its read position to
 * itself, so dbreadtext is wrapped here: the wrapper calls FreeTDS's own
 * function and counts what it returned, per connection, for dbtextsize (the
 * bytes of the current row's value not handed out yet). When the rows run
 * out, the wrapper also lets FreeTDS close the result set (one dbnextrow),
 * which its dbreadtext leaves open: dbresults then moves on as it does
 * after the last dbnextrow. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

#include <sybfront.h>
#include <sybdb.h>

#define KIVO_EXPORT __attribute__((visibility("default")))

/* Where a connection's reading stands. */
typedef enum { kNoRow, kInValue, kValueEnded } ReadPhase;

typedef struct {
    DBPROCESS* dbproc;
    ReadPhase phase;
    DBINT position; /* bytes of the current value already read */
} ReadState;

static ReadState* g_states = NULL;
static size_t g_stateCount = 0;
static size_t g_stateCapacity = 0;

static ReadState* FindState(DBPROCESS* dbproc, int create) {
    for (size_t i = 0; i < g_stateCount; ++i)
        if (g_states[i].dbproc == dbproc) return &g_states[i];
    if (!create) return NULL;
    if (g_stateCount == g_stateCapacity) {
        size_t capacity = g_stateCapacity ? g_stateCapacity * 2 : 8;
        ReadState* grown = (ReadState*)realloc(g_states, capacity * sizeof *grown);
        if (!grown) return NULL;
        g_states = grown;
        g_stateCapacity = capacity;
    }
    g_states[g_stateCount].dbproc = dbproc;
    g_states[g_stateCount].phase = kNoRow;
    g_states[g_stateCount].position = 0;
    return &g_states[g_stateCount++];
}

typedef STATUS (*ReadTextFn)(DBPROCESS*, void*, DBINT);

KIVO_EXPORT STATUS dbreadtext(DBPROCESS* dbproc, void* buf, DBINT bufsize) {
    static ReadTextFn next_dbreadtext = NULL;
    if (!next_dbreadtext) {
        void* entry = dlsym(RTLD_NEXT, "dbreadtext");
        if (!entry) abort(); /* the adapter is useless without FreeTDS */
        memcpy(&next_dbreadtext, &entry, sizeof entry);
    }
    const STATUS r = next_dbreadtext(dbproc, buf, bufsize);
    ReadState* state = FindState(dbproc, 1);
    if (state) {
        if (r > 0) {
            state->position = state->phase == kInValue ? state->position + r : r;
            state->phase = kInValue;
        } else {
            state->position = 0;
            state->phase = r == 0 ? kValueEnded : kNoRow;
        }
    }
    if (r == NO_MORE_ROWS) dbnextrow(dbproc); /* reads the end of the result set */
    return r;
}

/* The bytes still to read of the current row's value: 0 once dbreadtext
 * reported its end; -1 when no row is being read. */
KIVO_EXPORT DBINT dbtextsize(DBPROCESS* dbproc) {
    const ReadState* state = dbproc != NULL ? FindState(dbproc, 0) : NULL;
    if (state == NULL || state->phase == kNoRow) return -1;
    if (state->phase == kValueEnded) return 0;
    const DBINT remaining = dbdatlen(dbproc, 1) - state->position;
    return remaining > 0 ? remaining : 0;
}
