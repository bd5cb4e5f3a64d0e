/* Browse-mode questions FreeTDS does not answer, built on dbcolinfo (which
 * FreeTDS fills from the server's extended row format): the tables a result
 * set's columns come from, numbered from 1 in the order of their first
 * column, each column's table, and whether a column can be updated through
 * browse mode (only in the result of a FOR BROWSE query, from a table whose
 * timestamp column the result carries). Also dbfreequal, which releases a
 * qualifier text. */
#include <ctype.h>
#include <stdlib.h>
#include <strings.h>

#include "Adapter.h"

enum { kTimestampUserType = 80 };

/* ---- the tables of a connection's current result set --------------------- */
/* Rebuilt on every call, since the result set may have changed; a name that
 * dbtabname or dbtabsource returns stays valid until the next of these calls
 * on the same connection. */
typedef struct {
    DBPROCESS* dbproc;
    char** names;
    int count;
    int capacity;
    int browseBatch; /* the batch last sent asks FOR BROWSE */
} TableList;

static TableList* g_lists = NULL;
static size_t g_listCount = 0;
static size_t g_listCapacity = 0;

static TableList* ListOf(DBPROCESS* dbproc) {
    for (size_t i = 0; i < g_listCount; ++i)
        if (g_lists[i].dbproc == dbproc) return &g_lists[i];
    if (g_listCount == g_listCapacity) {
        size_t capacity = g_listCapacity ? g_listCapacity * 2 : 8;
        TableList* grown = (TableList*)realloc(g_lists, capacity * sizeof *grown);
        if (!grown) return NULL;
        g_lists = grown;
        g_listCapacity = capacity;
    }
    TableList empty = {dbproc, NULL, 0, 0, 0};
    g_lists[g_listCount] = empty;
    return &g_lists[g_listCount++];
}

static void ClearList(TableList* list) {
    for (int i = 0; i < list->count; ++i) free(list->names[i]);
    list->count = 0;
}

/* The number (from 1) of `name` in the list, added when new; 0 when memory is short. */
static int TableNumber(TableList* list, const char* name) {
    for (int i = 0; i < list->count; ++i)
        if (strcmp(list->names[i], name) == 0) return i + 1;
    if (list->count == list->capacity) {
        int capacity = list->capacity ? list->capacity * 2 : 4;
        char** grown = (char**)realloc(list->names, (size_t)capacity * sizeof *grown);
        if (!grown) return 0;
        list->names = grown;
        list->capacity = capacity;
    }
    char* copy = strdup(name);
    if (!copy) return 0;
    list->names[list->count] = copy;
    return ++list->count;
}

/* dbcolinfo of a regular column; 0 when there is no such column. */
static int ReadColumn(DBPROCESS* dbproc, int column, DBCOL* info) {
    memset(info, 0, sizeof *info);
    info->SizeOfStruct = (DBINT)sizeof *info;
    return dbproc != NULL && dbcolinfo(dbproc, CI_REGULAR, column, 0, info) == SUCCEED;
}

/* The connection's list, filled from every column of the current result. */
static TableList* CollectTables(DBPROCESS* dbproc) {
    if (dbproc == NULL) return NULL;
    TableList* list = ListOf(dbproc);
    if (!list) return NULL;
    ClearList(list);
    const int columns = dbnumcols(dbproc);
    DBCOL info;
    for (int column = 1; column <= columns; ++column)
        if (ReadColumn(dbproc, column, &info) && info.TableName[0] != '\0') TableNumber(list, info.TableName);
    return list;
}

/* ---- the browse-mode calls ------------------------------------------------ */
/* The number of tables the current result's columns come from; -1 without a connection. */
KIVO_EXPORT int dbtabcount(DBPROCESS* dbproc) {
    TableList* list = CollectTables(dbproc);
    return list ? list->count : -1;
}

/* The name of table `tabnum` (from 1), or null when there is none. */
KIVO_EXPORT char* dbtabname(DBPROCESS* dbproc, int tabnum) {
    TableList* list = CollectTables(dbproc);
    return list && tabnum >= 1 && tabnum <= list->count ? list->names[tabnum - 1] : NULL;
}

/* The name of the table column `colnum` comes from, with its number in
 * *tabnum; null (and 0) for a column that comes from no table. */
KIVO_EXPORT char* dbtabsource(DBPROCESS* dbproc, int colnum, int* tabnum) {
    if (tabnum) *tabnum = 0;
    TableList* list = CollectTables(dbproc);
    DBCOL info;
    if (!list || !ReadColumn(dbproc, colnum, &info) || info.TableName[0] == '\0') return NULL;
    const int number = TableNumber(list, info.TableName);
    if (number == 0) return NULL;
    if (tabnum) *tabnum = number;
    return list->names[number - 1];
}

/* Whether the result carries the timestamp column of table `table`. */
static int HasTimestampOf(DBPROCESS* dbproc, const char* table) {
    const int columns = dbnumcols(dbproc);
    DBCOL info;
    for (int column = 1; column <= columns; ++column)
        if (ReadColumn(dbproc, column, &info) && info.UserType == kTimestampUserType &&
            strcmp(info.TableName, table) == 0)
            return 1;
    return 0;
}

/* Whether column `colnum` can be updated through browse mode: the batch
 * asked FOR BROWSE, the column comes from a table and the server marked it
 * updatable, and the table is browsable (the result carries its timestamp,
 * which the server adds to a browse result when the table has one). */
KIVO_EXPORT DBBOOL dbcolbrowse(DBPROCESS* dbproc, int colnum) {
    DBCOL info;
    if (!ReadColumn(dbproc, colnum, &info) || info.TableName[0] == '\0' || !info.Updatable) return FALSE;
    TableList* list = ListOf(dbproc);
    return list && list->browseBatch && HasTimestampOf(dbproc, info.TableName) ? TRUE : FALSE;
}

/* ---- which batches ask FOR BROWSE ------------------------------------------ */
/* Skips a quoted text, a comment or one word from `p`; sets *word to the
 * word's length (0 for anything else). */
static const char* NextToken(const char* p, size_t* word) {
    *word = 0;
    if (*p == '\'' || *p == '"') {
        const char quote = *p++;
        while (*p && !(*p == quote && p[1] != quote)) p += *p == quote ? 2 : 1;
        return *p ? p + 1 : p;
    }
    if (p[0] == '-' && p[1] == '-') {
        while (*p && *p != '\n') ++p;
        return p;
    }
    if (p[0] == '/' && p[1] == '*') {
        const char* end = strstr(p + 2, "*/");
        return end ? end + 2 : p + strlen(p);
    }
    const char* start = p;
    while (isalnum((unsigned char)*p) || *p == '_' || *p == '@' || *p == '#') ++p;
    if (p == start) return p + 1;
    *word = (size_t)(p - start);
    return p;
}

static int WordIs(const char* p, size_t length, const char* word) {
    return length == strlen(word) && strncasecmp(p, word, length) == 0;
}

/* Whether `text` holds the words FOR BROWSE outside quotes and comments. */
static int AsksForBrowse(const char* text) {
    int afterFor = 0;
    for (const char* p = text; *p;) {
        size_t length;
        const char* next = NextToken(p, &length);
        if (length > 0) {
            if (afterFor && WordIs(p, length, "browse")) return 1;
            afterFor = WordIs(p, length, "for");
        }
        p = next;
    }
    return 0;
}

/* Notes whether the command buffer about to be sent asks FOR BROWSE. */
static void NoteBatch(DBPROCESS* dbproc) {
    TableList* list = dbproc ? ListOf(dbproc) : NULL;
    if (!list) return;
    list->browseBatch = 0;
    const int length = dbstrlen(dbproc);
    char* text = length > 0 ? (char*)malloc((size_t)length + 1) : NULL;
    if (!text) return;
    if (dbstrcpy(dbproc, 0, length, text) == SUCCEED) list->browseBatch = AsksForBrowse(text);
    free(text);
}

typedef RETCODE (*SendFn)(DBPROCESS*);

KIVO_EXPORT RETCODE dbsqlexec(DBPROCESS* dbproc) {
    NEXT_ENTRY(SendFn, dbsqlexec);
    NoteBatch(dbproc);
    const int wasDead = dbproc != NULL && dbdead(dbproc);
    const RETCODE r = next_dbsqlexec(dbproc);
    KivoReportLostConnection(dbproc, wasDead, r);
    return r;
}

KIVO_EXPORT RETCODE dbsqlsend(DBPROCESS* dbproc) {
    NEXT_ENTRY(SendFn, dbsqlsend);
    NoteBatch(dbproc);
    return next_dbsqlsend(dbproc);
}

/* Qualifier texts are allocated with malloc. */
KIVO_EXPORT void dbfreequal(char* qualptr) { free(qualptr); }
