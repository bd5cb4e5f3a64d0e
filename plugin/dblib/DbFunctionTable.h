// DbFunctionTable: the DB-Library entry points the plug-in calls, resolved by
// name from the client library at load time. Every call into DB-Library goes
// through this table; an entry is null when the library lacks the name.
#pragma once

#include <array>
#include <string_view>

#include "plugin/dblib/DbTypes.h"

// The one list of the functions the plug-in calls: X(result, name, parameters).
// It declares the table's members and drives the resolution by name.
#define KIVO_DB_FUNCTIONS(X)                                                                    \
    X(RETCODE, abort_xact, (DBPROCESS*, DBINT))                                                 \
    X(void, build_xact_string, (char*, char*, DBINT, char*))                                    \
    X(void, close_commit, (DBPROCESS*))                                                         \
    X(RETCODE, commit_xact, (DBPROCESS*, DBINT))                                                \
    X(int, db__getDbTimeout, (DBPROCESS*))                                                      \
    X(BYTE*, dbadata, (DBPROCESS*, int, int))                                                   \
    X(DBINT, dbadlen, (DBPROCESS*, int, int))                                                   \
    X(int, dbaltcolid, (DBPROCESS*, int, int))                                                  \
    X(int, dbalttype, (DBPROCESS*, int, int))                                                   \
    X(RETCODE, dbcancel, (DBPROCESS*))                                                          \
    X(RETCODE, dbcanquery, (DBPROCESS*))                                                        \
    X(char*, dbchange, (DBPROCESS*))                                                            \
    X(void, dbclose, (DBPROCESS*))                                                              \
    X(void, dbclrbuf, (DBPROCESS*, DBINT))                                                      \
    X(RETCODE, dbclropt, (DBPROCESS*, int, const char*))                                        \
    X(RETCODE, dbcmd, (DBPROCESS*, const char*))                                                \
    X(RETCODE, dbcmdrow, (DBPROCESS*))                                                          \
    X(DBBOOL, dbcolbrowse, (DBPROCESS*, int))                                                   \
    X(char*, dbcolname, (DBPROCESS*, int))                                                      \
    X(char*, dbcolsource, (DBPROCESS*, int))                                                    \
    X(int, dbcoltype, (DBPROCESS*, int))                                                        \
    X(DBINT, dbconvert, (DBPROCESS*, int, const BYTE*, DBINT, int, BYTE*, DBINT))               \
    X(DBINT, dbcount, (DBPROCESS*))                                                             \
    X(DBINT, dbcurrow, (DBPROCESS*))                                                            \
    X(BYTE*, dbdata, (DBPROCESS*, int))                                                         \
    X(DBINT, dbdatlen, (DBPROCESS*, int))                                                       \
    X(DBBOOL, dbdead, (DBPROCESS*))                                                             \
    X(EHANDLEFUNC, dberrhandle, (EHANDLEFUNC))                                                  \
    X(const char*, dberrstr, (int))                                                             \
    X(DBINT, dbfirstrow, (DBPROCESS*))                                                          \
    X(void, dbfreebuf, (DBPROCESS*))                                                            \
    X(void, dbfreequal, (char*))                                                                \
    X(int, dbgetmaxprocs, (void))                                                               \
    X(RETCODE, dbgetrow, (DBPROCESS*, DBINT))                                                   \
    X(DBBOOL, dbhasretstat, (DBPROCESS*))                                                       \
    X(RETCODE, dbinit, (void))                                                                  \
    X(DBBOOL, dbisavail, (DBPROCESS*))                                                          \
    X(DBBOOL, dbisopt, (DBPROCESS*, int, const char*))                                          \
    X(DBINT, dblastrow, (DBPROCESS*))                                                           \
    X(LOGINREC*, dblogin, (void))                                                               \
    X(void, dbloginfree, (LOGINREC*))                                                           \
    X(RETCODE, dbmorecmds, (DBPROCESS*))                                                        \
    X(RETCODE, dbmorerows, (DBPROCESS*))                                                        \
    X(RETCODE, dbmoretext, (DBPROCESS*, DBINT, const BYTE*))                                    \
    X(MHANDLEFUNC, dbmsghandle, (MHANDLEFUNC))                                                  \
    X(char*, dbname, (DBPROCESS*))                                                              \
    X(STATUS, dbnextrow, (DBPROCESS*))                                                          \
    X(int, dbnumalts, (DBPROCESS*, int))                                                        \
    X(int, dbnumcols, (DBPROCESS*))                                                             \
    X(int, dbnumcompute, (DBPROCESS*))                                                          \
    X(int, dbnumorders, (DBPROCESS*))                                                           \
    X(int, dbnumrets, (DBPROCESS*))                                                             \
    X(DBPROCESS*, dbopen, (LOGINREC*, const char*))                                             \
    X(int, dbordercol, (DBPROCESS*, int))                                                       \
    X(const char*, dbprtype, (int))                                                             \
    X(char*, dbqual, (DBPROCESS*, int, char*))                                                  \
    X(STATUS, dbreadtext, (DBPROCESS*, void*, DBINT))                                           \
    X(RETCODE, dbresults, (DBPROCESS*))                                                         \
    X(BYTE*, dbretdata, (DBPROCESS*, int))                                                      \
    X(int, dbretlen, (DBPROCESS*, int))                                                         \
    X(char*, dbretname, (DBPROCESS*, int))                                                      \
    X(DBINT, dbretstatus, (DBPROCESS*))                                                         \
    X(int, dbrettype, (DBPROCESS*, int))                                                        \
    X(RETCODE, dbrows, (DBPROCESS*))                                                            \
    X(STATUS, dbrowtype, (DBPROCESS*))                                                          \
    X(RETCODE, dbrpcinit, (DBPROCESS*, const char*, DBSMALLINT))                                \
    X(RETCODE, dbrpcparam, (DBPROCESS*, const char*, BYTE, int, DBINT, DBINT, BYTE*))           \
    X(RETCODE, dbrpcsend, (DBPROCESS*))                                                         \
    X(void, dbsetavail, (DBPROCESS*))                                                           \
    X(RETCODE, dbsetlname, (LOGINREC*, const char*, int))                                       \
    X(RETCODE, dbsetlogintime, (int))                                                           \
    X(RETCODE, dbsetmaxprocs, (int))                                                            \
    X(RETCODE, dbsetopt, (DBPROCESS*, int, const char*, int))                                   \
    X(RETCODE, dbsettime, (int))                                                                \
    X(RETCODE, dbsqlexec, (DBPROCESS*))                                                         \
    X(RETCODE, dbsqlok, (DBPROCESS*))                                                           \
    X(RETCODE, dbsqlsend, (DBPROCESS*))                                                         \
    X(RETCODE, dbstrcpy, (DBPROCESS*, int, int, char*))                                         \
    X(int, dbstrlen, (DBPROCESS*))                                                              \
    X(DBBOOL, dbtabbrowse, (DBPROCESS*, int))                                                   \
    X(int, dbtabcount, (DBPROCESS*))                                                            \
    X(char*, dbtabname, (DBPROCESS*, int))                                                      \
    X(char*, dbtabsource, (DBPROCESS*, int, int*))                                              \
    X(DBINT, dbtextsize, (DBPROCESS*))                                                          \
    X(int, dbtsnewlen, (DBPROCESS*))                                                            \
    X(DBBINARY*, dbtsnewval, (DBPROCESS*))                                                      \
    X(RETCODE, dbtsput, (DBPROCESS*, DBBINARY*, int, int, char*))                               \
    X(DBBINARY*, dbtxptr, (DBPROCESS*, int))                                                    \
    X(DBBINARY*, dbtxtimestamp, (DBPROCESS*, int))                                              \
    X(DBBINARY*, dbtxtsnewval, (DBPROCESS*))                                                    \
    X(RETCODE, dbtxtsput, (DBPROCESS*, DBBINARY*, int))                                         \
    X(RETCODE, dbuse, (DBPROCESS*, const char*))                                                \
    X(RETCODE, dbwritetext, (DBPROCESS*, char*, DBBINARY*, DBTINYINT, DBBINARY*, DBBOOL, DBINT, \
                             BYTE*))                                                            \
    X(DBPROCESS*, open_commit, (LOGINREC*, char*))                                              \
    X(RETCODE, remove_xact, (DBPROCESS*, DBINT, int))                                           \
    X(RETCODE, scan_xact, (DBPROCESS*, DBINT))                                                  \
    X(DBINT, start_xact, (DBPROCESS*, char*, char*, int))                                       \
    X(DBINT, stat_xact, (DBPROCESS*, DBINT))

namespace kivo {

struct DbFunctionTable {
#define KIVO_DB_MEMBER(result, name, parameters) result(*name) parameters = nullptr;
    KIVO_DB_FUNCTIONS(KIVO_DB_MEMBER)
#undef KIVO_DB_MEMBER
};

#define KIVO_DB_NAME(result, name, parameters) std::string_view{#name},
inline constexpr std::array kDbFunctionNames = {KIVO_DB_FUNCTIONS(KIVO_DB_NAME)};
#undef KIVO_DB_NAME
static_assert(kDbFunctionNames.size() == 98, "the plug-in calls 98 DB-Library functions");

// Looks up one name in the client library; nullptr when it is absent.
using DbSymbolLookup = void* (*)(void* library, const char* name);

// Fills every entry of `table` from `library` (entries not found become null).
void ResolveDbFunctions(DbFunctionTable& table, void* library, DbSymbolLookup lookup);

}  // namespace kivo
