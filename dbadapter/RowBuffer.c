/* Row positions for FreeTDS: dbmorerows, and DB-Library's row buffer (option
 * DBBUFFER) with dbgetrow, dbcurrow, dbfirstrow, dblastrow and dbclrbuf.
 * FreeTDS reads rows one at a time and its dbdata always shows the row it
 * read last, so the adapter wraps the calls that move through a result and
 * keeps, per connection, copies of the rows the caller can go back to (the
 * buffered rows, or the current row while dbmorerows has read one ahead);
 * dbdata, dbdatlen, dbadata and dbadlen read a copy whenever the caller's
 * current row is not the one FreeTDS holds. While no connection reads a
 * copy (always, without buffering or dbmorerows) they go straight to
 * FreeTDS without looking for the connection: the count of connections
 * that read a copy is kept as the rows move. FreeTDS's own buffering stays
 * off. */
#include <limits.h>
#include <stdlib.h>

#include "Adapter.h"

KIVO_EXPORT RETCODE dbmorerows(DBPROCESS* dbproc);

enum { kDefaultBufferRows = 100 };

/* ---- saved rows ------------------------------------------------------------ */
typedef struct {
    BYTE* data; /* NULL for a null value */
    DBINT length;
} SavedValue;

typedef struct {
    DBINT number; /* from 1 within the result set */
    STATUS type;  /* REG_ROW or a compute id */
    int count;
    SavedValue* values;
} SavedRow;

static void FreeRow(SavedRow* row) {
    for (int i = 0; i < row->count; ++i) free(row->values[i].data);
    free(row->values);
    row->values = NULL;
    row->count = 0;
}

/* ---- the state of one connection ------------------------------------------- */
typedef struct {
    DBPROCESS* dbproc;
    int rowsPending;  /* rows of the current result remain on the server */
    int capacity;     /* DBBUFFER: rows kept; 0 when buffering is off */
    DBINT received;   /* rows handed to the caller from the server */
    DBINT current;    /* the caller's current row, 0 before the first */
    int readAhead;    /* dbmorerows has read past the caller's row ... */
    STATUS ahead;     /* ... with this result */
    SavedRow* rows;   /* oldest first */
    int count;
    int rowCapacity;
    int readsCopy;    /* counted in g_copyReaders */
} RowState;

static RowState* g_states = NULL;
static size_t g_stateCount = 0;
static size_t g_stateCapacity = 0;
/* Connections whose current row is read from a copy; 0 lets the value
 * calls pass straight through. */
static size_t g_copyReaders = 0;

static void DropRows(RowState* state, int count) {
    if (count > state->count) count = state->count;
    if (count <= 0) return;
    for (int i = 0; i < count; ++i) FreeRow(&state->rows[i]);
    memmove(state->rows, state->rows + count, (size_t)(state->count - count) * sizeof *state->rows);
    state->count -= count;
}

/* Whether the caller's current row must be read from its copy. */
static int ReadsCopy(const RowState* state) {
    return state->current != 0 && (state->current != state->received || state->readAhead);
}

/* Brings the count of copy readers up to date after `state` moved. */
static void NoteCopy(RowState* state) {
    const int readsCopy = ReadsCopy(state);
    if (readsCopy == state->readsCopy) return;
    state->readsCopy = readsCopy;
    if (readsCopy) ++g_copyReaders;
    else --g_copyReaders;
}

/* A new result set (or none): no rows read, none kept. */
static void ResetResult(RowState* state, int rowsPending) {
    DropRows(state, state->count);
    state->rowsPending = rowsPending;
    state->received = 0;
    state->current = 0;
    state->readAhead = 0;
    state->ahead = NO_MORE_ROWS;
    NoteCopy(state);
}

static RowState* FindState(DBPROCESS* dbproc, int create) {
    for (size_t i = 0; i < g_stateCount; ++i)
        if (g_states[i].dbproc == dbproc) return &g_states[i];
    if (!create || dbproc == NULL) return NULL;
    if (g_stateCount == g_stateCapacity) {
        size_t capacity = g_stateCapacity ? g_stateCapacity * 2 : 8;
        RowState* grown = (RowState*)realloc(g_states, capacity * sizeof *grown);
        if (!grown) return NULL;
        g_states = grown;
        g_stateCapacity = capacity;
    }
    RowState* state = &g_states[g_stateCount++];
    memset(state, 0, sizeof *state);
    state->dbproc = dbproc;
    state->ahead = NO_MORE_ROWS;
    return state;
}

static void ForgetState(DBPROCESS* dbproc) {
    RowState* state = FindState(dbproc, 0);
    if (!state) return;
    ResetResult(state, 0); /* no longer a copy reader */
    free(state->rows);
    *state = g_states[--g_stateCount];
}

static int IsRow(STATUS status) { return status == REG_ROW || status > 0; }

static SavedRow* FindRow(RowState* state, DBINT number) {
    for (int i = 0; i < state->count; ++i)
        if (state->rows[i].number == number) return &state->rows[i];
    return NULL;
}

/* ---- FreeTDS's own definitions ---------------------------------------------- */
typedef RETCODE (*ResultFn)(DBPROCESS*);
typedef STATUS (*RowFn)(DBPROCESS*);
typedef BYTE* (*DataFn)(DBPROCESS*, int);
typedef DBINT (*LengthFn)(DBPROCESS*, int);
typedef BYTE* (*AltDataFn)(DBPROCESS*, int, int);
typedef DBINT (*AltLengthFn)(DBPROCESS*, int, int);

/* FreeTDS's four value calls, found at the first use of any of them. */
static DataFn g_nextData = NULL;
static LengthFn g_nextLength = NULL;
static AltDataFn g_nextAltData = NULL;
static AltLengthFn g_nextAltLength = NULL;

static void FindValueCalls(void) {
    NEXT_ENTRY(DataFn, dbdata);
    NEXT_ENTRY(LengthFn, dbdatlen);
    NEXT_ENTRY(AltDataFn, dbadata);
    NEXT_ENTRY(AltLengthFn, dbadlen);
    g_nextLength = next_dbdatlen;
    g_nextAltData = next_dbadata;
    g_nextAltLength = next_dbadlen;
    g_nextData = next_dbdata; /* last: the value calls pass straight through once it is set */
}

/* One value of the row FreeTDS holds, copied into *value (data NULL for a
 * null value); 0 when memory is short. */
static int CopyLiveValue(DBPROCESS* dbproc, STATUS type, int column, SavedValue* value) {
    if (!g_nextData) FindValueCalls();
    const BYTE* data = type == REG_ROW ? g_nextData(dbproc, column) : g_nextAltData(dbproc, type, column);
    const DBINT length = type == REG_ROW ? g_nextLength(dbproc, column) : g_nextAltLength(dbproc, type, column);
    value->data = NULL;
    value->length = length > 0 ? length : 0;
    if (data == NULL) return 1;
    value->data = (BYTE*)malloc(value->length > 0 ? (size_t)value->length : 1);
    if (!value->data) return 0;
    memcpy(value->data, data, (size_t)value->length);
    return 1;
}

/* Copies the row FreeTDS holds (the caller's current row, of `type`) to the
 * end of the kept rows. False, with SYBEMEM reported, when memory is short. */
static int SaveLiveRow(RowState* state, STATUS type) {
    if (state->count == state->rowCapacity) {
        int capacity = state->rowCapacity ? state->rowCapacity * 2 : 8;
        SavedRow* grown = (SavedRow*)realloc(state->rows, (size_t)capacity * sizeof *grown);
        if (!grown) goto noMemory;
        state->rows = grown;
        state->rowCapacity = capacity;
    }
    SavedRow row = {state->current, type, 0, NULL};
    const int columns = type == REG_ROW ? dbnumcols(state->dbproc) : dbnumalts(state->dbproc, type);
    if (columns > 0) {
        row.values = (SavedValue*)calloc((size_t)columns, sizeof *row.values);
        if (!row.values) goto noMemory;
        for (; row.count < columns; ++row.count) {
            if (!CopyLiveValue(state->dbproc, type, row.count + 1, &row.values[row.count])) {
                FreeRow(&row);
                goto noMemory;
            }
        }
    }
    state->rows[state->count++] = row;
    return 1;
noMemory:
    KivoRaiseError(state->dbproc, EXRESOURCE, SYBEMEM);
    return 0;
}

static STATUS CurrentType(RowState* state) {
    SavedRow* row = FindRow(state, state->current);
    return row ? row->type : REG_ROW;
}

/* ---- moving through a result -------------------------------------------------- */
KIVO_EXPORT RETCODE dbresults(DBPROCESS* dbproc) {
    NEXT_ENTRY(ResultFn, dbresults);
    const int wasDead = dbproc != NULL && dbdead(dbproc);
    RETCODE r = next_dbresults(dbproc);
    KivoReportLostConnection(dbproc, wasDead, r);
    RowState* state = FindState(dbproc, r == SUCCEED);
    if (state) ResetResult(state, r == SUCCEED && dbnumcols(dbproc) > 0);
    return r;
}

/* The caller takes the row dbmorerows read ahead. */
static STATUS TakeAheadRow(RowState* state) {
    if (!IsRow(state->ahead)) return state->ahead;
    state->readAhead = 0;
    if (state->capacity == 0) DropRows(state, state->count);
    state->current = ++state->received;
    if (state->capacity > 0 && !SaveLiveRow(state, state->ahead)) return FAIL;
    return state->ahead;
}

static STATUS NextRow(RowState* state, DBPROCESS* dbproc) {
    NEXT_ENTRY(RowFn, dbnextrow);
    if (state->count > 0 && state->current < state->rows[state->count - 1].number && state->capacity > 0) {
        const DBINT first = state->rows[0].number;
        state->current = state->current < first ? first : state->current + 1;
        return CurrentType(state);
    }
    if (state->capacity > 0 && state->count >= state->capacity &&
        (state->rowsPending || (state->readAhead && IsRow(state->ahead))))
        return BUF_FULL;
    if (state->readAhead) return TakeAheadRow(state);
    const STATUS r = next_dbnextrow(dbproc);
    if (IsRow(r)) {
        state->current = ++state->received;
        if (state->capacity > 0 && !SaveLiveRow(state, r)) return FAIL;
    } else if (r == NO_MORE_ROWS || r == FAIL) {
        state->rowsPending = 0;
    }
    return r;
}

KIVO_EXPORT STATUS dbnextrow(DBPROCESS* dbproc) {
    NEXT_ENTRY(RowFn, dbnextrow);
    RowState* state = FindState(dbproc, 0);
    if (!state) return next_dbnextrow(dbproc);
    const STATUS r = NextRow(state, dbproc);
    NoteCopy(state);
    return r;
}

KIVO_EXPORT RETCODE dbcancel(DBPROCESS* dbproc) {
    NEXT_ENTRY(ResultFn, dbcancel);
    RowState* state = FindState(dbproc, 0);
    if (state) ResetResult(state, 0);
    return next_dbcancel(dbproc);
}

KIVO_EXPORT RETCODE dbcanquery(DBPROCESS* dbproc) {
    NEXT_ENTRY(ResultFn, dbcanquery);
    RowState* state = FindState(dbproc, 0);
    if (state) ResetResult(state, 0);
    return next_dbcanquery(dbproc);
}

typedef void (*CloseFn)(DBPROCESS*);

/* FreeTDS's dbclose keeps a remote procedure call that was initialised but
 * never sent (its record and parameters leak); DB-Library frees it with the
 * connection. The reset is skipped on a dead connection, where FreeTDS would
 * report the dead connection instead. */
KIVO_EXPORT void dbclose(DBPROCESS* dbproc) {
    NEXT_ENTRY(CloseFn, dbclose);
    ForgetState(dbproc);
    if (dbproc != NULL && !dbdead(dbproc)) dbrpcinit(dbproc, "", DBRPCRESET);
    next_dbclose(dbproc);
}

/* SUCCEED while rows of the current result set remain to be read: kept rows
 * after the current one, or a row on the server. To know the latter, the
 * next row is read ahead (the current row is copied first) and handed out by
 * the next dbnextrow. */
static RETCODE MoreRows(RowState* state, DBPROCESS* dbproc) {
    NEXT_ENTRY(RowFn, dbnextrow);
    if (state->capacity > 0 && state->count > 0 && state->current < state->rows[state->count - 1].number)
        return SUCCEED;
    if (state->readAhead) return IsRow(state->ahead) ? SUCCEED : FAIL;
    if (!state->rowsPending) return FAIL;
    NEXT_ENTRY(RowFn, dbrowtype);
    const int currentIsLive = state->current != 0 && state->current == state->received;
    if (currentIsLive && !FindRow(state, state->current) && !SaveLiveRow(state, next_dbrowtype(dbproc)))
        return SUCCEED; /* rows may remain; the current row stays readable */
    state->ahead = next_dbnextrow(dbproc);
    state->readAhead = 1;
    if (!IsRow(state->ahead)) state->rowsPending = 0;
    return IsRow(state->ahead) ? SUCCEED : FAIL;
}

KIVO_EXPORT RETCODE dbmorerows(DBPROCESS* dbproc) {
    RowState* state = FindState(dbproc, 0);
    if (!state) return FAIL;
    const RETCODE r = MoreRows(state, dbproc);
    NoteCopy(state);
    return r;
}

/* ---- the current row --------------------------------------------------------------- */
/* REG_ROW or the compute id of the current row, also when it is a copy. */
KIVO_EXPORT STATUS dbrowtype(DBPROCESS* dbproc) {
    NEXT_ENTRY(RowFn, dbrowtype);
    if (g_copyReaders == 0) return next_dbrowtype(dbproc);
    RowState* state = FindState(dbproc, 0);
    return state && ReadsCopy(state) ? CurrentType(state) : next_dbrowtype(dbproc);
}

static SavedValue* CopiedValue(DBPROCESS* dbproc, STATUS type, int column, int* found) {
    *found = 0;
    RowState* state = FindState(dbproc, 0);
    if (!state || !ReadsCopy(state)) return NULL;
    *found = 1;
    SavedRow* row = FindRow(state, state->current);
    if (!row || row->type != type || column < 1 || column > row->count) return NULL;
    return &row->values[column - 1];
}

/* A value when the calls are still to be found or some connection reads a
 * copy: the copy's when `dbproc` reads one, FreeTDS's otherwise. Kept apart
 * from the value calls so that their pass-through needs no stack frame. */
static __attribute__((noinline)) BYTE* SlowData(DBPROCESS* dbproc, STATUS type, int column) {
    if (!g_nextData) FindValueCalls();
    int copied = 0;
    SavedValue* value = g_copyReaders == 0 ? NULL : CopiedValue(dbproc, type, column, &copied);
    if (copied) return value ? value->data : NULL;
    return type == REG_ROW ? g_nextData(dbproc, column) : g_nextAltData(dbproc, type, column);
}

static __attribute__((noinline)) DBINT SlowLength(DBPROCESS* dbproc, STATUS type, int column) {
    if (!g_nextData) FindValueCalls();
    int copied = 0;
    SavedValue* value = g_copyReaders == 0 ? NULL : CopiedValue(dbproc, type, column, &copied);
    if (copied) return value ? value->length : -1;
    return type == REG_ROW ? g_nextLength(dbproc, column) : g_nextAltLength(dbproc, type, column);
}

KIVO_EXPORT BYTE* dbdata(DBPROCESS* dbproc, int column) {
    if (g_nextData && g_copyReaders == 0) return g_nextData(dbproc, column);
    return SlowData(dbproc, REG_ROW, column);
}

KIVO_EXPORT DBINT dbdatlen(DBPROCESS* dbproc, int column) {
    if (g_nextData && g_copyReaders == 0) return g_nextLength(dbproc, column);
    return SlowLength(dbproc, REG_ROW, column);
}

KIVO_EXPORT BYTE* dbadata(DBPROCESS* dbproc, int computeid, int column) {
    if (g_nextData && g_copyReaders == 0) return g_nextAltData(dbproc, computeid, column);
    return SlowData(dbproc, computeid, column);
}

KIVO_EXPORT DBINT dbadlen(DBPROCESS* dbproc, int computeid, int column) {
    if (g_nextData && g_copyReaders == 0) return g_nextAltLength(dbproc, computeid, column);
    return SlowLength(dbproc, computeid, column);
}

/* ---- the row buffer ------------------------------------------------------------------ */
/* The connection's state for a buffer call; SYBERDNR and null without a
 * result set (FreeTDS itself would read an unallocated buffer). */
static RowState* BufferState(DBPROCESS* dbproc) {
    RowState* state = FindState(dbproc, 0);
    if (state && (state->rowsPending || state->received > 0 || state->readAhead)) return state;
    KivoRaiseError(dbproc, EXPROGRAM, SYBERDNR);
    return NULL;
}

typedef RETCODE (*SetOptFn)(DBPROCESS*, int, const char*, int);
typedef RETCODE (*ClrOptFn)(DBPROCESS*, int, const char*);
typedef DBBOOL (*IsOptFn)(DBPROCESS*, int, const char*);

/* DBBUFFER with a row count ("2" and up; none or a negative one: 100). */
KIVO_EXPORT RETCODE dbsetopt(DBPROCESS* dbproc, int option, const char* param, int intParam) {
    NEXT_ENTRY(SetOptFn, dbsetopt);
    if (option != DBBUFFER || dbproc == NULL) return next_dbsetopt(dbproc, option, param, intParam);
    long rows = param ? strtol(param, NULL, 10) : -1;
    if (rows < 0) rows = kDefaultBufferRows;
    RowState* state = FindState(dbproc, 1);
    if (rows < 2 || rows > INT_MAX || !state) return FAIL;
    if (!ReadsCopy(state)) DropRows(state, state->count);
    state->capacity = (int)rows;
    return SUCCEED;
}

KIVO_EXPORT RETCODE dbclropt(DBPROCESS* dbproc, int option, const char* param) {
    NEXT_ENTRY(ClrOptFn, dbclropt);
    if (option != DBBUFFER || dbproc == NULL) return next_dbclropt(dbproc, option, param);
    RowState* state = FindState(dbproc, 0);
    if (state) {
        state->capacity = 0;
        if (!ReadsCopy(state)) DropRows(state, state->count);
    }
    return SUCCEED;
}

KIVO_EXPORT DBBOOL dbisopt(DBPROCESS* dbproc, int option, const char* param) {
    NEXT_ENTRY(IsOptFn, dbisopt);
    if (option != DBBUFFER || dbproc == NULL) return next_dbisopt(dbproc, option, param);
    RowState* state = FindState(dbproc, 0);
    return state && state->capacity > 0 ? TRUE : FALSE;
}

/* Makes buffered row `row` current: REG_ROW or its compute id; NO_MORE_ROWS
 * (current row unchanged) when the row is not in the buffer. */
KIVO_EXPORT RETCODE dbgetrow(DBPROCESS* dbproc, DBINT row) {
    RowState* state = BufferState(dbproc);
    if (!state) return FAIL;
    SavedRow* saved = state->capacity > 0 ? FindRow(state, row) : NULL;
    if (!saved) return NO_MORE_ROWS;
    state->current = row;
    NoteCopy(state);
    return saved->type;
}

/* The number of the current row; 0 before the first or without a result. */
KIVO_EXPORT DBINT dbcurrow(DBPROCESS* dbproc) {
    RowState* state = FindState(dbproc, 0);
    return state ? state->current : 0;
}

/* The first and the last row in the buffer; without buffering the current row. */
KIVO_EXPORT DBINT dbfirstrow(DBPROCESS* dbproc) {
    RowState* state = BufferState(dbproc);
    if (!state) return 0;
    if (state->capacity == 0) return state->current;
    return state->count > 0 ? state->rows[0].number : 0;
}

KIVO_EXPORT DBINT dblastrow(DBPROCESS* dbproc) {
    RowState* state = BufferState(dbproc);
    if (!state) return 0;
    if (state->capacity == 0) return state->current;
    return state->count > 0 ? state->rows[state->count - 1].number : 0;
}

/* Drops the `n` oldest buffered rows, always keeping the newest. */
KIVO_EXPORT void dbclrbuf(DBPROCESS* dbproc, DBINT n) {
    RowState* state = FindState(dbproc, 0);
    if (!state || state->capacity == 0 || n <= 0 || state->count == 0) return;
    DropRows(state, n >= state->count ? state->count - 1 : (int)n);
}
