/* dbdouble's control interface: a test scripts the results of the DB-Library
 * functions, makes the Nth call of one fail, raises errors and messages
 * through the installed handlers, and reads the log of calls. A test reaches
 * these names with dlsym on the library it loaded. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* Forgets every script, the call log, the data and the installed handlers. */
void dbdouble_reset(void);

/* Every later call of `name` returns `value` (a number, code or flag). */
void dbdouble_set_result(const char* name, long value);
/* The next call of `name` returns `value`; queued values come before the set result. */
void dbdouble_push_result(const char* name, long value);
/* Functions that return text (dbname, dbcolname, dberrstr...) return `text`; null for a null pointer. */
void dbdouble_set_text(const char* name, const char* text);
/* The Nth call of `name` from now (1 = the next) fails: 0, FAIL or a null pointer. */
void dbdouble_fail_nth(const char* name, int n);

/* Bytes that dbdata and dbdatlen give for `column` (from 1). */
void dbdouble_set_data(int column, const void* bytes, int length);

/* The calls so far, one per line: name(arguments), e.g. dbsetlogintime(45). */
const char* dbdouble_calls(void);
/* How often `name` was called. */
int dbdouble_call_count(const char* name);

/* Calls the handler installed with dberrhandle / dbmsghandle; -1 without one. */
int dbdouble_raise_error(void* dbproc, int severity, int dberr, int oserr, const char* text);
int dbdouble_raise_message(void* dbproc, int msgno, int msgstate, int severity, const char* text);

#ifdef __cplusplus
}
#endif
