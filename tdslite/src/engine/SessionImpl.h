// One client connection: its SQLite connection to the current database,
// options (rowcount, textsize, nocount), transaction state with names and
// save points, variables, and the execution of batches, procedures and RPCs.
// The statement kinds are implemented in the Session*.cpp files.
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "Engine.h"
#include "engine/Batch.h"
#include "engine/Messages.h"
#include "engine/CancelWatch.h"
#include "engine/Output.h"
#include "engine/ServerImpl.h"
#include "engine/Sqlite.h"
#include "engine/Translator.h"

namespace tdslite::engine {

struct Variable {
    TypeInfo type;
    SqlValue value;
};

// An argument of a procedure call, from exec or an RPC.
struct ProcArg {
    std::string name;        // "@p" or empty when positional
    SqlValue value;
    TypeInfo source = makeType(BaseType::VarChar);
    bool output = false;
    std::string callerVariable;  // exec ... @p = @v output: where the value goes back
    bool isDefault = false;
};

// A stored procedure's parameter as its header declares it.
struct ProcedureParameter {
    std::string name;
    TypeInfo type;
    bool output = false;
};

enum class Flow { Next, Return, Break, Continue, Abort };

// Thrown when the client cancelled while the statement waited: the batch ends
// without a message (the protocol layer acknowledges the cancel).
struct StatementCancelled {};

// Checks a procedure's header ("create procedure name ... as") with the name
// at namePos: parameter names and types. Returns where the body starts and
// gives the parameters' names.
std::size_t checkProcedureHeader(const std::vector<Token>& toks, std::size_t namePos, std::vector<std::string>& parameters);
// Checks the body [body, end) of a procedure with these parameters (ProcedureCheck.cpp).
void checkProcedureBody(const std::vector<Token>& toks, const std::vector<std::string>& parameters, std::size_t body,
                        std::size_t end);

struct ExecContext {
    Output& out;
    std::string_view source;           // the text the tokens came from
    const std::vector<Token>& toks;
    bool inProc = false;
    std::string procName;
    std::int32_t returnStatus = 0;
    bool failed = false;
};

class SessionImpl : public Session, private TranslateEnv {
public:
    SessionImpl(ServerImpl& server, std::string user, std::string app, std::string host);
    ~SessionImpl() override;

    const std::string& database() const override { return dbName_; }
    std::int32_t spid() const override { return spid_; }
    void executeBatch(std::string_view sql, ResultSink& sink) override;
    void executeBatchWithParams(std::string_view sql, std::span<const RpcParam> params, ResultSink& sink) override;
    void executeRpc(std::string_view procedure, std::vector<RpcParam>& params, ResultSink& sink) override;
    bool expectsBulkData() const override { return pendingBulk_.has_value(); }
    void receiveBulkData(std::string_view data, ResultSink& sink) override;
    const std::vector<Column>* bulkCopyFormat() const override;
    void receiveBulkRows(std::vector<std::vector<Value>>& rows, const std::string& malformed, ResultSink& sink) override;
    void close() override;

    // Used by the built-in procedures.
    sqlite3* connection() { return db_.get(); }
    ServerImpl& server() { return server_; }
    std::string masterSchema() const { return dbName_ == "master" ? "main" : "master"; }
    void emitResultSet(ExecContext& ctx, const std::vector<Column>& columns, const std::vector<std::vector<Value>>& rows);
    const std::string& login() const { return user_; }
    // The parameters of the stored procedure of that name in the current database (none when unknown).
    std::vector<ProcedureParameter> procedureParameters(const std::string& name);

private:
    // TranslateEnv
    sqlite3* db() override { return db_.get(); }
    std::optional<std::pair<TypeInfo, SqlValue>> variable(std::string_view name) override;
    std::optional<std::pair<TypeInfo, SqlValue>> global(std::string_view name) override;
    std::string databaseName() override { return dbName_; }
    std::string userName() override { return "dbo"; }
    std::string loginName() override { return user_; }
    std::string tempTableName(std::string_view name) override;
    // Drops this connection's temporary tables (when it ends).
    void dropTempTables();

    // Session.cpp: statements, control flow, messages.
    Flow execList(const std::vector<Statement>& list, ExecContext& ctx);
    Flow execStmt(const Statement& s, ExecContext& ctx);
    Flow dispatch(const Statement& s, ExecContext& ctx);
    void reportError(ExecContext& ctx, Message m, int line);
    void done(ExecContext& ctx, std::uint16_t status, std::int32_t count, bool counted);
    SqlValue evaluate(ExecContext& ctx, std::size_t& pos, TypeInfo* type = nullptr);
    bool condition(ExecContext& ctx, std::size_t begin, std::size_t end);
    void execDeclare(const Statement& s, ExecContext& ctx);
    void execSet(const Statement& s, ExecContext& ctx);
    void execPrint(const Statement& s, ExecContext& ctx);
    void execRaiserror(const Statement& s, ExecContext& ctx);
    void execUse(const Statement& s, ExecContext& ctx);
    Flow execWaitfor(const Statement& s, ExecContext& ctx);
    void assignVariable(const std::string& name, const SqlValue& value, const TypeInfo& source);
    std::string formatMessageText(ExecContext& ctx, std::size_t& pos, std::size_t end);

    // SessionBatchCheck.cpp: a client's batch is refused (208) before it runs
    // when a statement names a table that neither exists nor is created by it.
    void checkBatch(const std::vector<Statement>& list, const std::vector<Token>& toks);
    bool checkTableReferences(const std::vector<Statement>& list, const std::vector<Token>& toks,
                              const std::vector<std::string>& created);
    void checkNames(const std::vector<Token>& toks, const std::vector<std::size_t>& refs, const std::vector<std::string>& created);

    // Running SQLite statements with Sybase's error mapping.
    Stmt prepare(const std::string& sql, const std::vector<SqlValue>& binds);
    int step(Stmt& stmt);
    [[noreturn]] void throwSqliteError(int rc, const std::string& text);
    void run(const std::string& sql, const std::vector<SqlValue>& binds = {});

    // SessionTransactions.cpp
    // Statements that change the database take its write lock first, waiting
    // for another session's transaction to end (see WriteLocks).
    bool writesData(const Statement& s, const std::vector<Token>& toks) const;
    void acquireWriteLock(ExecContext& ctx);
    void releaseWriteLock();
    void setLockWait(ExecContext& ctx, std::size_t pos, std::size_t end);
    std::chrono::milliseconds lockWait() const;
    Message lockWaitMessage();
    void execBeginTran(const Statement& s, ExecContext& ctx);
    void execCommitTran(const Statement& s, ExecContext& ctx);
    void execRollbackTran(const Statement& s, ExecContext& ctx);
    void execSaveTran(const Statement& s, ExecContext& ctx);
    void rollbackAll();
    bool startsChainedTransaction(const Statement& s, const std::vector<Token>& toks) const;
    void beginChainedTransaction();
    void setChained(ExecContext& ctx, std::size_t pos);
    std::uint16_t transactionBit() const { return trancount_ > 0 ? kDoneInTransaction : 0; }

    // SessionSelect.cpp
    Flow execSelect(const Statement& s, ExecContext& ctx);
    Flow streamSelect(const SelectPlan& plan, const std::vector<SqlValue>& binds, ExecContext& ctx);
    // The current row of stmt (run from plan) as stored values and as wire values with text pointers.
    void readRow(const SelectPlan& plan, sqlite3_stmt* stmt, std::vector<SqlValue>& raw, std::vector<Value>& values) const;

    // SessionDml.cpp
    void execInsert(const Statement& s, ExecContext& ctx);
    void execUpdate(const Statement& s, ExecContext& ctx);
    void execDelete(const Statement& s, ExecContext& ctx);
    void execTruncate(const Statement& s, ExecContext& ctx);

    // SessionDdl.cpp
    void execCreate(const Statement& s, ExecContext& ctx);
    void execDrop(const Statement& s, ExecContext& ctx);
    void execAlter(const Statement& s, ExecContext& ctx);
    void createTableStmt(ExecContext& ctx, std::size_t pos, std::size_t end);
    void createIndexStmt(ExecContext& ctx, std::size_t pos, std::size_t end);
    void createViewStmt(ExecContext& ctx, std::size_t pos, std::size_t end);
    void createProcedureStmt(ExecContext& ctx, std::size_t pos, std::size_t end);
    void createDatabaseStmt(ExecContext& ctx, std::size_t pos, std::size_t end);
    // select ... into table: a new table of the select list's columns, filled with its rows.
    void selectInto(const SelectPlan& plan, const std::vector<SqlValue>& binds, ExecContext& ctx);

    // SessionProcedures.cpp
    Flow execExec(const Statement& s, ExecContext& ctx);
    Flow execDynamic(ExecContext& ctx, std::size_t pos, std::size_t end);
    // Runs a procedure; emits return status, output parameters and DONEPROC
    // when it is the outermost call. Returns its return status.
    std::int32_t callProcedure(ExecContext& ctx, const std::string& name, std::vector<ProcArg>& args, bool outermost,
                               std::vector<std::pair<Column, Value>>* outputs);

    // SessionBulk.cpp
    bool isBulkInsert(const Statement& s, const std::vector<Token>& toks) const;
    void execInsertBulk(const Statement& s, ExecContext& ctx);
    struct BulkCopy;
    bool serverFills(const BulkCopy& copy, const ColumnInfo& c) const;

    // SessionCursors.cpp: declare c cursor for select, open, fetch [into], close, deallocate
    void execDeclareCursor(const Statement& s, ExecContext& ctx);
    void execOpen(const Statement& s, ExecContext& ctx);
    void execFetch(const Statement& s, ExecContext& ctx);
    void execClose(const Statement& s, ExecContext& ctx);
    void execDeallocate(const Statement& s, ExecContext& ctx);
    struct Cursor;
    Cursor& findCursor(const std::vector<Token>& toks, std::size_t pos);
    // Reads the rest of every open cursor's rows into memory and ends its
    // statement, before this connection writes with a fresh lock, rolls back
    // or changes a table's definition (which a pending read would not survive).
    void bufferOpenCursors();
    // Deallocates the cursors declared deeper than `level` (a procedure's, when it ends).
    void deallocateCursorsBelow(int level);

    // SessionText.cpp
    void execReadtext(const Statement& s, ExecContext& ctx);
    void execWritetext(const Statement& s, ExecContext& ctx);
    void writeText(const std::string& table, const std::string& column, const std::string& pointer,
                   std::string_view data);

    ServerImpl& server_;
    std::string user_, app_, host_;
    std::int32_t spid_ = 0;
    std::string dbName_;
    SqliteDb db_;

    std::int32_t rowcount_ = 0;
    std::int32_t textsize_ = 32768;
    bool nocount_ = false;

    std::int32_t trancount_ = 0;
    bool chained_ = false;                               // set chained on: statements open a transaction
    std::string tranName_;
    std::vector<std::string> savepoints_;
    std::optional<std::string> lockedDatabase_;          // the database whose write lock this session holds
    std::optional<std::chrono::milliseconds> lockWait_;  // set lock wait; the server's when unset

    std::int32_t lastRowcount_ = 0;
    std::int64_t identity_ = 0;                 // @@identity
    std::set<std::int32_t> identityInsert_;     // tables with set identity_insert on
    std::int32_t lastError_ = 0;
    int nestLevel_ = 0;
    std::vector<std::map<std::string, Variable>> frames_;

    struct BulkTarget {
        std::string table, column, pointer;
    };
    std::optional<BulkTarget> pendingBulk_;

    // "insert bulk": the table, its columns and the row format the client was given.
    struct BulkCopy {
        std::string table;
        std::int32_t tableId = 0;
        std::vector<ColumnInfo> columns;
        std::vector<Column> format;
    };
    std::optional<BulkCopy> bulkCopy_;
    bool fmtonly_ = false;

    // Cursors, innermost last: the select they run and, while open, its
    // statement, read one row per fetch (rows read ahead only where
    // bufferOpenCursors had to). A cursor belongs to the procedure level
    // that declared it (0: the connection's batches).
    struct Cursor {
        std::string name;
        std::string select;
        int level = 0;
        bool open = false;
        SelectPlan plan;
        std::vector<Column> format;
        std::optional<Stmt> pending;
        std::deque<std::vector<Value>> buffered;
        std::int32_t rowsLeft = -1;   // set rowcount at open: how many more rows it gives (-1: all)
    };
    std::vector<Cursor> cursors_;
    std::int32_t sqlstatus_ = 0;   // @@sqlstatus: 0 fetched, 1 error, 2 no more rows   // set fmtonly on: selects describe their rows and return none
};

}  // namespace tdslite::engine
