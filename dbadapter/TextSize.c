/* dbtextsize for FreeTDS: the bytes of the current row's text or image value
 * that dbreadtext has not handed out yet. FreeTDS keeps its read position to
 * itself, so dbreadtext is wrapped here: the wrapper calls FreeTDS's own
 * function and counts what it returned, per connection. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

#include <sybfront.h>
#include <sybdb.h>

#define KIVO_EXPORT __attribute__((visibility("default")))

typedef struct {
    DBPROCESS* dbproc;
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
    ReadState* state = FindState(dbproc, r > 0);
    if (state) state->position = r > 0 ? state->position + r : 0; /* 0, -1 and NO_MORE_ROWS end the value */
    return r;
}

/* The bytes still to read of the current row's value; -1 when no row is current. */
KIVO_EXPORT DBINT dbtextsize(DBPROCESS* dbproc) {
    if (dbproc == NULL) return -1;
    const DBINT length = dbdatlen(dbproc, 1);
    if (length < 0) return -1;
    const ReadState* state = FindState(dbproc, 0);
    const DBINT remaining = length - (state ? state->position : 0);
    return remaining > 0 ? remaining : 0;
}
