// dbdouble: every DB-Library function the plug-in calls, recording its call
// and answering what the test scripted (or a neutral default), plus the
// control functions of DbDouble.h.
#include "DbDouble.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

// FreeTDS declares dbtxtsput with a by-value timestamp; DB-Library passes a pointer.
#define dbtxtsput dbtxtsput_as_freetds_declares_it
#include <sybfront.h>
#include <sybdb.h>
#undef dbtxtsput
#undef dbopen

// The opaque structures, completed here: a number to tell them apart.
struct tds_dblib_dbprocess {
    int id;
};
struct tds_dblib_loginrec {
    int id;
};

#define DBDOUBLE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Script {
    std::optional<long> result;
    std::deque<long> queue;
    int calls = 0;
    int failAt = 0;  // the call number that fails; 0 for none
    bool textSet = false;
    bool textNull = false;
    std::string text;
};

struct State {
    std::map<std::string, Script> scripts;
    std::vector<std::string> calls;
    std::string callText;
    std::map<int, std::vector<BYTE>> data;
    EHANDLEFUNC errorHandler = nullptr;
    MHANDLEFUNC messageHandler = nullptr;
    std::deque<tds_dblib_dbprocess> dbprocs;  // never freed: tests may hold the pointers
    std::deque<tds_dblib_loginrec> logins;
};

State& S() {
    static State state;
    return state;
}

// ---- the call log ---------------------------------------------------------------
std::string Arg(const char* s) { return s ? "\"" + std::string(s) + "\"" : "null"; }
std::string Arg(char* s) { return Arg(static_cast<const char*>(s)); }
std::string Arg(DBPROCESS* p) { return p ? "dbproc#" + std::to_string(p->id) : "null"; }
std::string Arg(LOGINREC* p) { return p ? "login#" + std::to_string(p->id) : "null"; }
std::string Arg(const BYTE* p) { return p ? "bytes" : "null"; }
std::string Arg(BYTE* p) { return Arg(static_cast<const BYTE*>(p)); }
std::string Arg(void* p) { return p ? "buffer" : "null"; }
std::string Arg(int* p) { return p ? "int*" : "null"; }
std::string Arg(EHANDLEFUNC f) { return f ? "handler" : "null"; }
std::string Arg(MHANDLEFUNC f) { return f ? "handler" : "null"; }
template <class T>
    requires std::is_integral_v<T>
std::string Arg(T v) {
    return std::to_string(static_cast<long long>(v));
}

template <class... Args>
void Log(const char* name, Args... args) {
    std::string line = std::string(name) + "(";
    bool first = true;
    ((line += (first ? "" : ", ") + Arg(args), first = false), ...);
    S().calls.push_back(line + ")");
}

// ---- scripted answers --------------------------------------------------------------
Script& ScriptOf(const char* name) { return S().scripts[name]; }

// Counts the call; true when it is the one the test asked to fail.
bool Fails(Script& script) {
    ++script.calls;
    return script.failAt != 0 && script.calls == script.failAt;
}

long Number(const char* name, long fallback) {
    Script& script = ScriptOf(name);
    if (Fails(script)) return 0;
    if (!script.queue.empty()) {
        const long value = script.queue.front();
        script.queue.pop_front();
        return value;
    }
    return script.result.value_or(fallback);
}

char* Text(const char* name, const char* fallback) {
    Script& script = ScriptOf(name);
    if (Fails(script)) return nullptr;
    if (script.textSet) return script.textNull ? nullptr : script.text.data();
    return const_cast<char*>(fallback);
}

BYTE* Bytes(const char* name) { return reinterpret_cast<BYTE*>(Text(name, nullptr)); }

DBPROCESS* NewDbproc(const char* name) {
    if (Fails(ScriptOf(name))) return nullptr;
    State& state = S();
    state.dbprocs.push_back({static_cast<int>(state.dbprocs.size()) + 1});
    return &state.dbprocs.back();
}

const std::vector<BYTE>* ColumnData(int column) {
    const auto found = S().data.find(column);
    return found == S().data.end() ? nullptr : &found->second;
}

}  // namespace

// ---- control ----------------------------------------------------------------------------
DBDOUBLE_EXPORT void dbdouble_reset(void) {
    State& state = S();
    state.scripts.clear();
    state.calls.clear();
    state.data.clear();
    state.errorHandler = nullptr;
    state.messageHandler = nullptr;
}

DBDOUBLE_EXPORT void dbdouble_set_result(const char* name, long value) { ScriptOf(name).result = value; }

DBDOUBLE_EXPORT void dbdouble_push_result(const char* name, long value) { ScriptOf(name).queue.push_back(value); }

DBDOUBLE_EXPORT void dbdouble_set_text(const char* name, const char* text) {
    Script& script = ScriptOf(name);
    script.textSet = true;
    script.textNull = text == nullptr;
    script.text = text ? text : "";
}

DBDOUBLE_EXPORT void dbdouble_fail_nth(const char* name, int n) {
    Script& script = ScriptOf(name);
    script.failAt = n > 0 ? script.calls + n : 0;
}

DBDOUBLE_EXPORT void dbdouble_set_data(int column, const void* bytes, int length) {
    const auto* first = static_cast<const BYTE*>(bytes);
    S().data[column].assign(first, first + std::max(length, 0));
}

DBDOUBLE_EXPORT const char* dbdouble_calls(void) {
    State& state = S();
    state.callText.clear();
    for (const std::string& line : state.calls) state.callText += line + "\n";
    return state.callText.c_str();
}

DBDOUBLE_EXPORT int dbdouble_call_count(const char* name) {
    const std::string prefix = std::string(name) + "(";
    return static_cast<int>(std::count_if(S().calls.begin(), S().calls.end(),
                                          [&](const std::string& line) { return line.starts_with(prefix); }));
}

DBDOUBLE_EXPORT int dbdouble_raise_error(void* dbproc, int severity, int dberr, int oserr, const char* text) {
    if (!S().errorHandler) return -1;
    std::string copy = text ? text : "";
    return S().errorHandler(static_cast<DBPROCESS*>(dbproc), severity, dberr, oserr, copy.data(), nullptr);
}

DBDOUBLE_EXPORT int dbdouble_raise_message(void* dbproc, int msgno, int msgstate, int severity, const char* text) {
    if (!S().messageHandler) return -1;
    std::string copy = text ? text : "";
    char server[] = "dbdouble";
    return S().messageHandler(static_cast<DBPROCESS*>(dbproc), msgno, msgstate, severity, copy.data(), server,
                              nullptr, 0);
}

// ---- the DB-Library functions ------------------------------------------------------------
// Declared here because FreeTDS lacks them.
extern "C" {
char* dberrstr(int errnum);
int db__getDbTimeout(DBPROCESS* dbproc);
RETCODE dbmorerows(DBPROCESS* dbproc);
int dbnumorders(DBPROCESS* dbproc);
RETCODE dbtxtsput(DBPROCESS* dbproc, DBBINARY* newtxts, int colnum);
}

DBDOUBLE_EXPORT RETCODE abort_xact(DBPROCESS* p, DBINT id) { Log("abort_xact", p, id); return Number("abort_xact", SUCCEED); }
DBDOUBLE_EXPORT void build_xact_string(char* xact, char* service, DBINT id, char* result) {
    Log("build_xact_string", xact, service, id, result);
    const char* text = Text("build_xact_string", "");
    if (result) std::strcpy(result, text ? text : "");
}
DBDOUBLE_EXPORT void close_commit(DBPROCESS* p) { Log("close_commit", p); }
DBDOUBLE_EXPORT RETCODE commit_xact(DBPROCESS* p, DBINT id) { Log("commit_xact", p, id); return Number("commit_xact", SUCCEED); }
DBDOUBLE_EXPORT int db__getDbTimeout(DBPROCESS* p) { Log("db__getDbTimeout", p); return Number("db__getDbTimeout", 0); }
DBDOUBLE_EXPORT BYTE* dbadata(DBPROCESS* p, int id, int col) { Log("dbadata", p, id, col); return Bytes("dbadata"); }
DBDOUBLE_EXPORT DBINT dbadlen(DBPROCESS* p, int id, int col) { Log("dbadlen", p, id, col); return Number("dbadlen", 0); }
DBDOUBLE_EXPORT int dbaltcolid(DBPROCESS* p, int id, int col) { Log("dbaltcolid", p, id, col); return Number("dbaltcolid", -1); }
DBDOUBLE_EXPORT int dbalttype(DBPROCESS* p, int id, int col) { Log("dbalttype", p, id, col); return Number("dbalttype", -1); }
DBDOUBLE_EXPORT RETCODE dbcancel(DBPROCESS* p) { Log("dbcancel", p); return Number("dbcancel", SUCCEED); }
DBDOUBLE_EXPORT RETCODE dbcanquery(DBPROCESS* p) { Log("dbcanquery", p); return Number("dbcanquery", SUCCEED); }
DBDOUBLE_EXPORT char* dbchange(DBPROCESS* p) { Log("dbchange", p); return Text("dbchange", nullptr); }
DBDOUBLE_EXPORT void dbclose(DBPROCESS* p) { Log("dbclose", p); }
DBDOUBLE_EXPORT void dbclrbuf(DBPROCESS* p, DBINT n) { Log("dbclrbuf", p, n); }
DBDOUBLE_EXPORT RETCODE dbclropt(DBPROCESS* p, int option, const char param[]) { Log("dbclropt", p, option, param); return Number("dbclropt", SUCCEED); }
DBDOUBLE_EXPORT RETCODE dbcmd(DBPROCESS* p, const char text[]) { Log("dbcmd", p, text); return Number("dbcmd", SUCCEED); }
DBDOUBLE_EXPORT RETCODE dbcmdrow(DBPROCESS* p) { Log("dbcmdrow", p); return Number("dbcmdrow", FAIL); }
DBDOUBLE_EXPORT DBBOOL dbcolbrowse(DBPROCESS* p, int col) { Log("dbcolbrowse", p, col); return static_cast<DBBOOL>(Number("dbcolbrowse", 0)); }
DBDOUBLE_EXPORT char* dbcolname(DBPROCESS* p, int col) { Log("dbcolname", p, col); return Text("dbcolname", nullptr); }
DBDOUBLE_EXPORT char* dbcolsource(DBPROCESS* p, int col) { Log("dbcolsource", p, col); return Text("dbcolsource", nullptr); }
DBDOUBLE_EXPORT int dbcoltype(DBPROCESS* p, int col) { Log("dbcoltype", p, col); return Number("dbcoltype", -1); }
DBDOUBLE_EXPORT DBINT dbconvert(DBPROCESS* p, int srctype, const BYTE* src, DBINT srclen, int desttype, BYTE* dest, DBINT destlen) {
    Log("dbconvert", p, srctype, src, srclen, desttype, dest, destlen);
    return Number("dbconvert", -1);
}
DBDOUBLE_EXPORT DBINT dbcount(DBPROCESS* p) { Log("dbcount", p); return Number("dbcount", -1); }
DBDOUBLE_EXPORT DBINT dbcurrow(DBPROCESS* p) { Log("dbcurrow", p); return Number("dbcurrow", 0); }
DBDOUBLE_EXPORT BYTE* dbdata(DBPROCESS* p, int col) {
    Log("dbdata", p, col);
    const auto* data = ColumnData(col);
    return Fails(ScriptOf("dbdata")) || !data ? nullptr : const_cast<BYTE*>(data->data());
}
DBDOUBLE_EXPORT DBINT dbdatlen(DBPROCESS* p, int col) {
    Log("dbdatlen", p, col);
    const auto* data = ColumnData(col);
    return static_cast<DBINT>(Number("dbdatlen", data ? static_cast<long>(data->size()) : 0));
}
DBDOUBLE_EXPORT DBBOOL dbdead(DBPROCESS* p) { Log("dbdead", p); return static_cast<DBBOOL>(Number("dbdead", 0)); }
DBDOUBLE_EXPORT EHANDLEFUNC dberrhandle(EHANDLEFUNC handler) {
    Log("dberrhandle", handler);
    EHANDLEFUNC previous = S().errorHandler;
    S().errorHandler = handler;
    return previous;
}
DBDOUBLE_EXPORT char* dberrstr(int errnum) { Log("dberrstr", errnum); return Text("dberrstr", "dbdouble error text"); }
DBDOUBLE_EXPORT DBINT dbfirstrow(DBPROCESS* p) { Log("dbfirstrow", p); return Number("dbfirstrow", 0); }
DBDOUBLE_EXPORT void dbfreebuf(DBPROCESS* p) { Log("dbfreebuf", p); }
DBDOUBLE_EXPORT void dbfreequal(char* q) { Log("dbfreequal", q); }
DBDOUBLE_EXPORT int dbgetmaxprocs(void) { Log("dbgetmaxprocs"); return Number("dbgetmaxprocs", 25); }
DBDOUBLE_EXPORT RETCODE dbgetrow(DBPROCESS* p, DBINT row) { Log("dbgetrow", p, row); return Number("dbgetrow", NO_MORE_ROWS); }
DBDOUBLE_EXPORT DBBOOL dbhasretstat(DBPROCESS* p) { Log("dbhasretstat", p); return static_cast<DBBOOL>(Number("dbhasretstat", 0)); }
DBDOUBLE_EXPORT RETCODE dbinit(void) { Log("dbinit"); return Number("dbinit", SUCCEED); }
DBDOUBLE_EXPORT DBBOOL dbisavail(DBPROCESS* p) { Log("dbisavail", p); return static_cast<DBBOOL>(Number("dbisavail", 1)); }
DBDOUBLE_EXPORT DBBOOL dbisopt(DBPROCESS* p, int option, const char param[]) { Log("dbisopt", p, option, param); return static_cast<DBBOOL>(Number("dbisopt", 0)); }
DBDOUBLE_EXPORT DBINT dblastrow(DBPROCESS* p) { Log("dblastrow", p); return Number("dblastrow", 0); }
DBDOUBLE_EXPORT LOGINREC* dblogin(void) {
    Log("dblogin");
    if (Fails(ScriptOf("dblogin"))) return nullptr;
    S().logins.push_back({static_cast<int>(S().logins.size()) + 1});
    return &S().logins.back();
}
DBDOUBLE_EXPORT void dbloginfree(LOGINREC* login) { Log("dbloginfree", login); }
DBDOUBLE_EXPORT RETCODE dbmorecmds(DBPROCESS* p) { Log("dbmorecmds", p); return Number("dbmorecmds", FAIL); }
DBDOUBLE_EXPORT RETCODE dbmorerows(DBPROCESS* p) { Log("dbmorerows", p); return Number("dbmorerows", FAIL); }
DBDOUBLE_EXPORT RETCODE dbmoretext(DBPROCESS* p, DBINT size, const BYTE text[]) { Log("dbmoretext", p, size, text); return Number("dbmoretext", SUCCEED); }
DBDOUBLE_EXPORT MHANDLEFUNC dbmsghandle(MHANDLEFUNC handler) {
    Log("dbmsghandle", handler);
    MHANDLEFUNC previous = S().messageHandler;
    S().messageHandler = handler;
    return previous;
}
DBDOUBLE_EXPORT char* dbname(DBPROCESS* p) { Log("dbname", p); return Text("dbname", "master"); }
DBDOUBLE_EXPORT STATUS dbnextrow(DBPROCESS* p) { Log("dbnextrow", p); return Number("dbnextrow", NO_MORE_ROWS); }
DBDOUBLE_EXPORT int dbnumalts(DBPROCESS* p, int id) { Log("dbnumalts", p, id); return Number("dbnumalts", -1); }
DBDOUBLE_EXPORT int dbnumcols(DBPROCESS* p) { Log("dbnumcols", p); return Number("dbnumcols", 0); }
DBDOUBLE_EXPORT int dbnumcompute(DBPROCESS* p) { Log("dbnumcompute", p); return Number("dbnumcompute", 0); }
DBDOUBLE_EXPORT int dbnumorders(DBPROCESS* p) { Log("dbnumorders", p); return Number("dbnumorders", 0); }
DBDOUBLE_EXPORT int dbnumrets(DBPROCESS* p) { Log("dbnumrets", p); return Number("dbnumrets", 0); }
DBDOUBLE_EXPORT DBPROCESS* dbopen(LOGINREC* login, const char* server) { Log("dbopen", login, server); return NewDbproc("dbopen"); }
DBDOUBLE_EXPORT int dbordercol(DBPROCESS* p, int order) { Log("dbordercol", p, order); return Number("dbordercol", -1); }
DBDOUBLE_EXPORT const char* dbprtype(int token) { Log("dbprtype", token); return Text("dbprtype", ""); }
DBDOUBLE_EXPORT char* dbqual(DBPROCESS* p, int tabnum, char* tabname) { Log("dbqual", p, tabnum, tabname); return Text("dbqual", nullptr); }
DBDOUBLE_EXPORT STATUS dbreadtext(DBPROCESS* p, void* buf, DBINT size) { Log("dbreadtext", p, buf, size); return Number("dbreadtext", NO_MORE_ROWS); }
DBDOUBLE_EXPORT RETCODE dbresults(DBPROCESS* p) { Log("dbresults", p); return Number("dbresults", NO_MORE_RESULTS); }
DBDOUBLE_EXPORT BYTE* dbretdata(DBPROCESS* p, int n) { Log("dbretdata", p, n); return Bytes("dbretdata"); }
DBDOUBLE_EXPORT int dbretlen(DBPROCESS* p, int n) { Log("dbretlen", p, n); return Number("dbretlen", -1); }
DBDOUBLE_EXPORT char* dbretname(DBPROCESS* p, int n) { Log("dbretname", p, n); return Text("dbretname", nullptr); }
DBDOUBLE_EXPORT DBINT dbretstatus(DBPROCESS* p) { Log("dbretstatus", p); return Number("dbretstatus", 0); }
DBDOUBLE_EXPORT int dbrettype(DBPROCESS* p, int n) { Log("dbrettype", p, n); return Number("dbrettype", -1); }
DBDOUBLE_EXPORT RETCODE dbrows(DBPROCESS* p) { Log("dbrows", p); return Number("dbrows", FAIL); }
DBDOUBLE_EXPORT STATUS dbrowtype(DBPROCESS* p) { Log("dbrowtype", p); return Number("dbrowtype", NO_MORE_ROWS); }
DBDOUBLE_EXPORT RETCODE dbrpcinit(DBPROCESS* p, const char name[], DBSMALLINT options) { Log("dbrpcinit", p, name, options); return Number("dbrpcinit", SUCCEED); }
DBDOUBLE_EXPORT RETCODE dbrpcparam(DBPROCESS* p, const char name[], BYTE status, int type, DBINT maxlen, DBINT datalen, BYTE* value) {
    Log("dbrpcparam", p, name, status, type, maxlen, datalen, value);
    return Number("dbrpcparam", SUCCEED);
}
DBDOUBLE_EXPORT RETCODE dbrpcsend(DBPROCESS* p) { Log("dbrpcsend", p); return Number("dbrpcsend", SUCCEED); }
DBDOUBLE_EXPORT void dbsetavail(DBPROCESS* p) { Log("dbsetavail", p); }
DBDOUBLE_EXPORT RETCODE dbsetlname(LOGINREC* login, const char* value, int which) { Log("dbsetlname", login, value, which); return Number("dbsetlname", SUCCEED); }
DBDOUBLE_EXPORT RETCODE dbsetlogintime(int seconds) { Log("dbsetlogintime", seconds); return Number("dbsetlogintime", SUCCEED); }
DBDOUBLE_EXPORT RETCODE dbsetmaxprocs(int count) { Log("dbsetmaxprocs", count); return Number("dbsetmaxprocs", SUCCEED); }
DBDOUBLE_EXPORT RETCODE dbsetopt(DBPROCESS* p, int option, const char* param, int intParam) { Log("dbsetopt", p, option, param, intParam); return Number("dbsetopt", SUCCEED); }
DBDOUBLE_EXPORT RETCODE dbsettime(int seconds) { Log("dbsettime", seconds); return Number("dbsettime", SUCCEED); }
DBDOUBLE_EXPORT RETCODE dbsqlexec(DBPROCESS* p) { Log("dbsqlexec", p); return Number("dbsqlexec", SUCCEED); }
DBDOUBLE_EXPORT RETCODE dbsqlok(DBPROCESS* p) { Log("dbsqlok", p); return Number("dbsqlok", SUCCEED); }
DBDOUBLE_EXPORT RETCODE dbsqlsend(DBPROCESS* p) { Log("dbsqlsend", p); return Number("dbsqlsend", SUCCEED); }
DBDOUBLE_EXPORT RETCODE dbstrcpy(DBPROCESS* p, int start, int count, char* dest) {
    Log("dbstrcpy", p, start, count, dest);
    // The command buffer's characters: a scripted text, else `count` x's.
    if (dest) {
        const char* text = Text("dbstrcpy", nullptr);
        const std::size_t n = count < 0 ? 0 : static_cast<std::size_t>(count);
        if (text != nullptr) {
            const std::size_t copied = std::min(n, std::strlen(text));
            std::memcpy(dest, text, copied);
            dest[copied] = '\0';
        } else {
            std::memset(dest, 'x', n);
            dest[n] = '\0';
        }
    }
    return Number("dbstrcpy", SUCCEED);
}
DBDOUBLE_EXPORT int dbstrlen(DBPROCESS* p) { Log("dbstrlen", p); return Number("dbstrlen", 0); }
DBDOUBLE_EXPORT DBBOOL dbtabbrowse(DBPROCESS* p, int tabnum) { Log("dbtabbrowse", p, tabnum); return static_cast<DBBOOL>(Number("dbtabbrowse", 0)); }
DBDOUBLE_EXPORT int dbtabcount(DBPROCESS* p) { Log("dbtabcount", p); return Number("dbtabcount", 0); }
DBDOUBLE_EXPORT char* dbtabname(DBPROCESS* p, int tabnum) { Log("dbtabname", p, tabnum); return Text("dbtabname", nullptr); }
DBDOUBLE_EXPORT char* dbtabsource(DBPROCESS* p, int col, int* tabnum) {
    Log("dbtabsource", p, col, tabnum);
    if (tabnum) *tabnum = static_cast<int>(Number("dbtabsource.tabnum", 0));
    return Text("dbtabsource", nullptr);
}
DBDOUBLE_EXPORT DBINT dbtextsize(DBPROCESS* p) { Log("dbtextsize", p); return Number("dbtextsize", -1); }
DBDOUBLE_EXPORT int dbtsnewlen(DBPROCESS* p) { Log("dbtsnewlen", p); return Number("dbtsnewlen", 0); }
DBDOUBLE_EXPORT DBBINARY* dbtsnewval(DBPROCESS* p) { Log("dbtsnewval", p); return Bytes("dbtsnewval"); }
DBDOUBLE_EXPORT RETCODE dbtsput(DBPROCESS* p, DBBINARY* ts, int len, int tabnum, char* tabname) { Log("dbtsput", p, ts, len, tabnum, tabname); return Number("dbtsput", SUCCEED); }
DBDOUBLE_EXPORT DBBINARY* dbtxptr(DBPROCESS* p, int col) { Log("dbtxptr", p, col); return Bytes("dbtxptr"); }
DBDOUBLE_EXPORT DBBINARY* dbtxtimestamp(DBPROCESS* p, int col) { Log("dbtxtimestamp", p, col); return Bytes("dbtxtimestamp"); }
DBDOUBLE_EXPORT DBBINARY* dbtxtsnewval(DBPROCESS* p) { Log("dbtxtsnewval", p); return Bytes("dbtxtsnewval"); }
DBDOUBLE_EXPORT RETCODE dbtxtsput(DBPROCESS* p, DBBINARY* ts, int col) { Log("dbtxtsput", p, ts, col); return Number("dbtxtsput", SUCCEED); }
DBDOUBLE_EXPORT RETCODE dbuse(DBPROCESS* p, const char* name) { Log("dbuse", p, name); return Number("dbuse", SUCCEED); }
DBDOUBLE_EXPORT RETCODE dbwritetext(DBPROCESS* p, char* object, DBBINARY* textptr, DBTINYINT textptrlen, DBBINARY* timestamp, DBBOOL log, DBINT size, BYTE* text) {
    Log("dbwritetext", p, object, textptr, textptrlen, timestamp, log, size, text);
    return Number("dbwritetext", SUCCEED);
}
DBDOUBLE_EXPORT DBPROCESS* open_commit(LOGINREC* login, char* server) { Log("open_commit", login, server); return NewDbproc("open_commit"); }
DBDOUBLE_EXPORT RETCODE remove_xact(DBPROCESS* p, DBINT id, int n) { Log("remove_xact", p, id, n); return Number("remove_xact", SUCCEED); }
DBDOUBLE_EXPORT RETCODE scan_xact(DBPROCESS* p, DBINT id) { Log("scan_xact", p, id); return Number("scan_xact", SUCCEED); }
DBDOUBLE_EXPORT DBINT start_xact(DBPROCESS* p, char* app, char* xact, int sites) { Log("start_xact", p, app, xact, sites); return Number("start_xact", 1); }
DBDOUBLE_EXPORT DBINT stat_xact(DBPROCESS* p, DBINT id) { Log("stat_xact", p, id); return Number("stat_xact", 0); }
