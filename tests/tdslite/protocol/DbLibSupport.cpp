// DB-Library test support (see DbLibSupport.h).
#include "DbLibSupport.h"

#include <mutex>

namespace tdslite::testing {
namespace {

std::mutex& Lock() {
    static std::mutex m;
    return m;
}
std::vector<ServerMessage>& MessageLog() {
    static std::vector<ServerMessage> log;
    return log;
}
std::vector<int>& ErrorLog() {
    static std::vector<int> log;
    return log;
}

int MessageHandler(DBPROCESS*, DBINT number, int state, int severity, char* text, char* server, char* procedure,
                   int line) {
    std::lock_guard lock(Lock());
    MessageLog().push_back({number, state, severity, text ? text : "", server ? server : "",
                            procedure ? procedure : "", line});
    return 0;
}

int ErrorHandler(DBPROCESS*, int, int dberr, int, char*, char*) {
    std::lock_guard lock(Lock());
    ErrorLog().push_back(dberr);
    return INT_CANCEL;
}

}  // namespace

void InitDbLib() {
    static std::once_flag once;
    std::call_once(once, [] {
        dbinit();
        dbmsghandle(MessageHandler);
        dberrhandle(ErrorHandler);
        dbsetlogintime(10);
        dbsettime(60);
    });
}

std::vector<ServerMessage> Messages() {
    std::lock_guard lock(Lock());
    return MessageLog();
}

std::vector<int> Errors() {
    std::lock_guard lock(Lock());
    return ErrorLog();
}

void ClearMessages() {
    std::lock_guard lock(Lock());
    MessageLog().clear();
    ErrorLog().clear();
}

DbProcess Connect(const std::string& server, const ConnectOptions& options) {
    InitDbLib();
    LOGINREC* login = dblogin();
    DBSETLUSER(login, options.user.c_str());
    DBSETLPWD(login, options.password.c_str());
    DBSETLAPP(login, options.app.c_str());
    if (options.pinVersion) DBSETLVERSION(login, DBVERSION_100);
    if (options.packetSize > 0) DBSETLPACKET(login, options.packetSize);
    if (options.bulkCopy) BCP_SETL(login, TRUE);
    DBPROCESS* p = dbopen(login, server.c_str());
    dbloginfree(login);
    return DbProcess(p);
}

bool Send(DBPROCESS* dbproc, const std::string& sql) {
    if (dbcmd(dbproc, sql.c_str()) != SUCCEED) return false;
    return dbsqlexec(dbproc) == SUCCEED;
}

std::string ColumnText(DBPROCESS* dbproc, int column) {
    const BYTE* data = dbdata(dbproc, column);
    const DBINT length = dbdatlen(dbproc, column);
    if (data == nullptr && length == 0) return "NULL";
    const int type = dbcoltype(dbproc, column);
    if (type == SYBCHAR || type == SYBVARCHAR || type == SYBTEXT)
        return std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
    std::string out(2 * static_cast<std::size_t>(length) + 64, '\0');
    const DBINT n = dbconvert(dbproc, type, data, length, SYBCHAR, reinterpret_cast<BYTE*>(out.data()),
                              static_cast<DBINT>(out.size()));
    if (n < 0) return "<convert failed>";
    out.resize(static_cast<std::size_t>(n));
    while (!out.empty() && out.back() == '\0') out.pop_back();
    return out;
}

BatchResult RunBatch(DBPROCESS* dbproc, const std::string& sql) {
    BatchResult result;
    if (!Send(dbproc, sql)) {
        result.ok = false;
        // Drain whatever is left so the connection can be used again.
        while (dbresults(dbproc) != NO_MORE_RESULTS && !DBDEAD(dbproc)) {
            while (dbnextrow(dbproc) != NO_MORE_ROWS && !DBDEAD(dbproc)) {
            }
        }
        return result;
    }
    RETCODE rc;
    while ((rc = dbresults(dbproc)) != NO_MORE_RESULTS) {
        if (rc == FAIL) {
            result.ok = false;
            break;
        }
        ResultSet set;
        for (int c = 1; c <= dbnumcols(dbproc); ++c) set.columns.push_back(dbcolname(dbproc, c));
        STATUS row;
        while ((row = dbnextrow(dbproc)) != NO_MORE_ROWS) {
            if (row == FAIL) {
                result.ok = false;
                break;
            }
            if (row != REG_ROW) continue;  // compute rows are checked by their own tests
            std::vector<std::string> values;
            for (int c = 1; c <= dbnumcols(dbproc); ++c) values.push_back(ColumnText(dbproc, c));
            set.rows.push_back(std::move(values));
        }
        set.count = DBCOUNT(dbproc);
        result.sets.push_back(std::move(set));
    }
    return result;
}

}  // namespace tdslite::testing
