// Session: batches, control flow, variables, set options, messages, use,
// and running SQLite statements with Sybase's error numbers.
#include "engine/SessionImpl.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "engine/Exact.h"
#include "engine/SqlFunctions.h"

namespace tdslite::engine {
namespace {

// Above 10, so reportError stores the number for @@error and marks the batch as failed.
constexpr std::int32_t kRaiserrorSeverity = 16;
constexpr std::string_view kVersion = "SQL Server/11.0.3/tdslite/Linux/SQLite " SQLITE_VERSION;
constexpr std::int32_t kNameLength = 30;
constexpr std::int32_t kVersionLength = 255;

// The prefix may stand anywhere in the text, and a missing one gives an empty string. "UNIQUE
// constraint failed: orders.id" with "failed: " gives "orders.id".
std::string afterPrefix(const std::string& text, std::string_view prefix)
{
    const std::size_t at = text.find(prefix);
    return at == std::string::npos ? std::string() : text.substr(at + prefix.size());
}

}  // namespace

// A session starts in master. It registers last, so a failed open leaves no entry in the server's
// session list.
SessionImpl::SessionImpl(ServerImpl& server, std::string user, std::string app, std::string host)
    : server_(server), user_(std::move(user)), app_(std::move(app)), host_(std::move(host)), dbName_("master")
{
    std::string error;
    db_ = server_.openDatabase(dbName_, error);
    if (!db_) throw std::runtime_error("cannot open master: " + error);
    spid_ = server_.registerSession({0, user_, app_, host_, dbName_});
}

SessionImpl::~SessionImpl() { close(); }

// A null db_ marks a closed session, so the destructor may call this again after an explicit
// close. The order counts: cursors go while the connection is open, the rollback comes before the
// temp tables are dropped so that it cannot bring them back, and the spid is given up last.
void SessionImpl::close()
{
    if (!db_) return;
    cursors_.clear();
    if (trancount_ > 0) rollbackAll();
    dropTempTables();
    releaseWriteLock();
    db_.reset();
    server_.unregisterSession(spid_);
}

// "#name" padded with '_' and followed by the connection's number, as Sybase names them in tempdb.
std::string SessionImpl::tempTableName(std::string_view name)
{
    constexpr std::size_t kPaddedLength = 13;
    char number[16];
    std::snprintf(number, sizeof number, "%010d", spid_);
    // The number keeps equal names of different sessions apart in the shared tempdb. For spid 7,
    // "#t" gets 11 underscores to reach 13 characters, then "0000000007", 23 in all. A name of 13
    // characters or more gets a single underscore.
    return std::string(name) + std::string(name.size() < kPaddedLength ? kPaddedLength - name.size() : 1, '_') + number;
}

void SessionImpl::dropTempTables()
{
    const std::string schema = quoteIdent(dbName_ == kTempdb ? "main" : kTempdb);
    const std::string empty = tempTableName("");
    const std::string suffix = empty.substr(empty.size() - 10);  // the connection's number
    std::vector<std::pair<std::int32_t, std::string>> tables;
    {
        // The names are collected first and the query ends with its block, because SQLite refuses
        // to drop a table while a SELECT is still running on the same connection. The last ten
        // characters pick out this session's tables.
        Stmt q(db_.get(), "SELECT id, name FROM " + schema + ".sysobjects WHERE type = 'U' AND name LIKE '#%' AND substr(name, -10) = ?1");
        q.bind(1, suffix);
        while (q.valid() && q.step() == SQLITE_ROW) tables.emplace_back(static_cast<std::int32_t>(q.columnInt(0)), q.columnText(1));
    }
    for (const auto& [id, name] : tables) {
        // The try sits inside the loop, so one table that cannot be dropped does not keep the
        // others.
        try {
            mustExec(db_.get(), "DROP TABLE " + schema + "." + quoteIdent(name));
            dropObjectRows(db_.get(), id, dbName_ == kTempdb ? "main" : kTempdb);
        } catch (const SqlError&) {
            // the file goes at the next start anyway
        }
    }
}

// Looks in the innermost frame alone, so variables of an outer frame are not visible. An empty
// optional means undeclared; a variable that was declared but not set comes back with a null
// value.
std::optional<std::pair<TypeInfo, SqlValue>> SessionImpl::variable(std::string_view name)
{
    if (frames_.empty()) return std::nullopt;
    auto it = frames_.back().find(std::string(name));
    if (it == frames_.back().end()) return std::nullopt;
    return std::make_pair(it->second.type, it->second.value);
}

std::optional<std::pair<TypeInfo, SqlValue>> SessionImpl::global(std::string_view name)
{
    auto intValue = [](std::int64_t v) { return std::make_pair(makeType(BaseType::Int), SqlValue::ofInt(v)); };
    auto text = [](std::string v, std::int32_t length) {
        return std::make_pair(makeType(BaseType::VarChar, false, length), SqlValue::ofText(std::move(v)));
    };
    const std::string n = [&] {
        // Skips the two @ signs, so the name must be at least two characters long, and lowers the
        // rest: @@ROWCOUNT and @@rowcount are the same. An unknown name gives an empty optional.
        std::string s(name.substr(2));
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }();
    if (n == "rowcount") return intValue(lastRowcount_);
    if (n == "error") return intValue(lastError_);
    if (n == "trancount") return intValue(trancount_);
    if (n == "tranchained") return intValue(chained_ ? 1 : 0);
    if (n == "spid") return std::make_pair(makeType(BaseType::SmallInt), SqlValue::ofInt(spid_));
    if (n == "textsize") return intValue(textsize_);
    if (n == "nestlevel") return intValue(nestLevel_);
    if (n == "sqlstatus") return std::make_pair(makeType(BaseType::SmallInt), SqlValue::ofInt(sqlstatus_));
    if (n == "identity") return std::make_pair(makeDecimal(BaseType::Numeric, kMaxPrecision, 0), SqlValue::ofInt(identity_));
    // From here to isolation and maxcharlen the answers are constants; no session state stands
    // behind them.
    if (n == "procid" || n == "char_convert") return intValue(0);
    if (n == "isolation") return intValue(1);
    if (n == "maxcharlen") return intValue(1);
    if (n == "version") return text(std::string(kVersion), kVersionLength);
    if (n == "servername") return text(server_.serverName(), kNameLength);
    if (n == "language") return text("us_english", kNameLength);
    if (n == "client_csname" || n == "charsetname") return text("iso_1", kNameLength);
    return std::nullopt;
}

// ---- running SQLite statements ----

Stmt SessionImpl::prepare(const std::string& sql, const std::vector<SqlValue>& binds)
{
    Stmt stmt(db_.get(), sql);
    if (!stmt.valid()) throwSqliteError(stmt.prepareCode(), stmt.error());
    // SQLite counts parameters from 1, so binds[0] becomes ?1. The validity test must come first,
    // as a statement that failed to prepare has nothing to bind to.
    for (std::size_t i = 0; i < binds.size(); ++i) bindValue(stmt.get(), static_cast<int>(i + 1), binds[i]);
    return stmt;
}

// Callers see just SQLITE_ROW or SQLITE_DONE. throwSqliteError leaves by an exception on each of
// its paths, so nothing follows it. The extended code is fetched because the plain one cannot tell
// a duplicate key from a forbidden null.
int SessionImpl::step(Stmt& stmt)
{
    const int rc = stmt.step();
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) return rc;
    throwSqliteError(sqlite3_extended_errcode(db_.get()), sqlite3_errmsg(db_.get()));
}

void SessionImpl::run(const std::string& sql, const std::vector<SqlValue>& binds)
{
    Stmt stmt = prepare(sql, binds);
    // Rows are dropped, but the statement has to be stepped to its end to do its whole work.
    while (step(stmt) == SQLITE_ROW) {
    }
}

// Turns an SQLite failure into the client's error, from the most specific test to the catch-all.
// The low byte of a code is its general class: SQLITE_CONSTRAINT_UNIQUE is 2067, and 2067 & 0xFF
// is 19, SQLITE_CONSTRAINT. The unique and not-null tests therefore compare the full code.
void SessionImpl::throwSqliteError(int rc, const std::string& text)
{
    // Autocommit back on while trancount_ is above 0 means that SQLite ended the transaction by
    // itself, so the session's own state has to follow.
    if ((rc & 0xFF) == SQLITE_INTERRUPT) {
        // The client cancelled. SQLite may have rolled the transaction back.
        if (trancount_ > 0 && sqlite3_get_autocommit(db_.get())) rollbackAll();
        throw StatementCancelled{};
    }
    // Errors raised by the engine's own code travel through SQLite as encoded text. They are
    // decoded before the general tests, which would otherwise report them under a less exact
    // number.
    if (auto m = decodeEngineError(text)) throw SqlError(*m, msgInfo(static_cast<Msg>(m->number)).abortsBatch);
    const int primary = rc & 0xFF;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
        // Either sign of an open transaction is enough for the rollback: SQLite's autocommit flag
        // or the session's own count. The true below ends the batch, so later statements do not
        // run as if the transaction still stood.
        if (!sqlite3_get_autocommit(db_.get()) || trancount_ > 0) rollbackAll();
        throw SqlError(lockWaitMessage(), true);
    }
    if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY) {
        // "orders.id" is cut at the first dot, giving the table "orders"; a key of several
        // columns, "orders.a, orders.b", gives the same. The index name starts out as the table's
        // and stays so when no matching sysindexes row is found.
        const std::string what = afterPrefix(text, "failed: ");
        const std::string table = what.substr(0, what.find('.'));
        std::string index = table;
        auto info = findTable(db_.get(), "main", table);
        if (info) {
            Stmt q(db_.get(), "SELECT name FROM sysindexes WHERE id = ?1 AND (status & 2) <> 0 ORDER BY indid LIMIT 1");
            q.bind(1, info->id);
            if (q.step() == SQLITE_ROW) index = q.columnText(0);
        }
        throw SqlError(Msg::DuplicateKey, {table, index});
    }
    if (rc == SQLITE_CONSTRAINT_NOTNULL) {
        const std::string what = afterPrefix(text, "failed: ");
        // For "orders.qty" the dot is at 6, so the column is "qty" and the table "orders".
        const std::size_t dot = what.find('.');
        throw SqlError(Msg::NullNotAllowed, {what.substr(dot + 1), what.substr(0, dot)});
    }
    if (text == "integer overflow") throw SqlError(Msg::ArithmeticOverflow);
    // rfind with position 0 matches at the start of the text only, so a message that merely
    // contains the phrase further on is not taken for this error.
    if (text.rfind("no such column: ", 0) == 0) throw SqlError(Msg::InvalidColumn, {afterPrefix(text, ": ")});
    if (text.rfind("no such table: ", 0) == 0) throw SqlError(Msg::UnknownObject, {afterPrefix(text, ": ")});
    if (text.find("syntax error") != std::string::npos) {
        // From near "frm": syntax error this takes frm, the text between the quotes. Without a
        // near part the result is empty.
        std::string near = afterPrefix(text, "near \"");
        throw SqlError(Msg::Syntax, {near.substr(0, near.find('"'))});
    }
    throw SqlError(Msg::EngineFailure, {text});
}

// ---- batches and statements ----

void SessionImpl::executeBatch(std::string_view sql, ResultSink& sink)
{
    executeBatchWithParams(sql, {}, sink);
}

// Runs one batch: the text is cut into tokens, parameters become variables, then the statements
// are parsed, checked and run by execList. Errors of single statements are answered in execStmt;
// the handlers here catch what parsing and checking throw. The output is finished whether the
// batch worked or not.
void SessionImpl::executeBatchWithParams(std::string_view sql, std::span<const RpcParam> params, ResultSink& sink)
{
    Output out(sink);
    const CancelWatch watch(db_.get(), out);
    bulkCopy_.reset();  // a bulk copy's rows did not come
    std::string bad;
    auto toks = tokenize(sql, &bad);
    // The batch's own set of variables, removed again at the end, so nothing declared here is seen
    // by the next batch.
    frames_.emplace_back();
    // Unnamed parameters (jTDS sends them so) fill the batch's variables in
    // the order they first appear.
    std::vector<std::string> appearing;
    if (toks) {
        for (const Token& t : *toks)
            if (t.kind == TokKind::Variable && std::find(appearing.begin(), appearing.end(), t.text) == appearing.end())
                appearing.push_back(t.text);
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
        const RpcParam& p = params[i];
        // In "select @b, @a, @b" the order of appearance is @b, @a, so a first unnamed parameter
        // fills @b. The index counts named parameters too. One with neither a name nor a variable
        // left is skipped.
        const std::string name = p.name.size() > 1 && p.name[0] == '@' ? p.name : i < appearing.size() ? appearing[i] : "";
        if (name.empty()) continue;
        TypeInfo type = typeOfWireColumn(p.format);
        type.nullable = true;
        frames_.back()[name] = Variable{type, fromWire(p.value, p.format)};
    }
    if (!toks) {
        // Answered by hand because reportError and done need an ExecContext, which cannot be built
        // without tokens.
        Message m = makeMessage(Msg::Syntax, {bad});
        lastError_ = m.number;
        out.sink().message(m);
        out.done(DoneKind::Done, kDoneError | transactionBit(), 0);
    } else {
        ExecContext ctx{out, sql, *toks};
        try {
            // The last token stays outside the range, so that code looking at the token just past
            // the final statement still finds one. The whole batch is parsed and checked before
            // the first statement runs: a syntax error at the end means that nothing was executed.
            const std::vector<Statement> list = parseStatements(*toks, 0, toks->size() - 1);
            checkBatch(list, *toks);
            if (execList(list, ctx) == Flow::Abort && out.cancelled()) out.abandon();
        } catch (const SqlError& e) {
            reportError(ctx, e.message, e.message.line);
            done(ctx, kDoneError, 0, false);
        } catch (const std::exception& e) {
            reportError(ctx, makeMessage(Msg::EngineFailure, {e.what()}), 1);
            done(ctx, kDoneError, 0, false);
        }
    }
    frames_.pop_back();
    out.finish();
}

// The first result other than Next stops the list and goes up unchanged, so a break inside a block
// reaches the loop around it and a return leaves the blocks on its way.
Flow SessionImpl::execList(const std::vector<Statement>& list, ExecContext& ctx)
{
    for (const Statement& s : list) {
        const Flow f = execStmt(s, ctx);
        if (f != Flow::Next) return f;
    }
    return Flow::Next;
}

void SessionImpl::reportError(ExecContext& ctx, Message m, int line)
{
    // Lines are reported from 1, so a smaller value is raised to 1 before it is narrowed to 16
    // bits.
    m.line = static_cast<std::uint16_t>(std::max(1, line));
    if (ctx.inProc) m.procedure = ctx.procName;
    // Severity 10 and below is information: it reaches the client but leaves @@error and the
    // failed mark alone.
    if (m.severity > 10) {
        lastError_ = m.number;
        ctx.failed = true;
    }
    ctx.out.sink().message(m);
}

void SessionImpl::done(ExecContext& ctx, std::uint16_t status, std::int32_t count, bool counted)
{
    // With nocount on, the flag that marks the count as valid is left out, though the number is
    // still handed over. An uncounted statement sends 0.
    if (counted && !nocount_) status |= kDoneCount;
    status |= transactionBit();
    ctx.out.done(ctx.inProc ? DoneKind::DoneInProc : DoneKind::Done, status, counted ? count : 0);
}

Flow SessionImpl::execStmt(const Statement& s, ExecContext& ctx)
{
    // Outside a transaction a statement's write lock ends with the statement.
    struct StatementEnd {
        // Works from the destructor so that it also runs after an error. It is declared outside
        // the try, so the handlers come first: when one rolls back and trancount_ falls to 0, the
        // lock is released here.
        SessionImpl& session;
        ~StatementEnd() { if (session.trancount_ == 0) session.releaseWriteLock(); }
    } statementEnd{*this};
    try {
        return dispatch(s, ctx);
    } catch (const StatementCancelled&) {
        // No error and no done are sent for a cancelled statement; executeBatchWithParams sees the
        // abort and abandons the output.
        return Flow::Abort;
    } catch (const SqlError& e) {
        Message m = e.message;
        // A deadlock or a lock timeout costs the whole transaction, not just the statement, so it
        // is rolled back before the client is told.
        if (m.number == static_cast<std::int32_t>(Msg::Deadlock) || m.number == static_cast<std::int32_t>(Msg::LockWaitTimeout)) {
            if (trancount_ > 0 || !sqlite3_get_autocommit(db_.get())) rollbackAll();
            if (m.number == static_cast<std::int32_t>(Msg::LockWaitTimeout)) m = lockWaitMessage();
        }
        reportError(ctx, m, s.line());
        done(ctx, kDoneError, 0, false);
        // Many errors end just their statement and the batch goes on with the next; the error
        // itself says whether the batch must stop.
        return e.abortsBatch ? Flow::Abort : Flow::Next;
    } catch (const std::exception& e) {
        // A fault of the engine itself: reported like an error, never thrown to the protocol layer.
        reportError(ctx, makeMessage(Msg::EngineFailure, {e.what()}), s.line());
        done(ctx, kDoneError, 0, false);
        return Flow::Abort;
    }
}

// Statements that leave the switch with break share the ending at the bottom: a done with the row
// count, then @@error set to 0. Those that return from their case skip it, because they have
// answered already, hand control on, or must keep @@error.
Flow SessionImpl::dispatch(const Statement& s, ExecContext& ctx)
{
    // An implicit transaction is opened before the write lock is taken. The lock is dropped when
    // the statement ends unless a transaction is open by then.
    if (startsChainedTransaction(s, ctx.toks)) beginChainedTransaction();
    if (writesData(s, ctx.toks)) acquireWriteLock(ctx);
    const bool changesDefinitions = s.kind == StmtKind::Create || s.kind == StmtKind::Drop ||
                                    s.kind == StmtKind::Alter || s.kind == StmtKind::Truncate;
    // SQLite will not drop a table while a SELECT on the same connection is unfinished, so open
    // cursors are dealt with before definitions change.
    if (changesDefinitions) bufferOpenCursors();
    switch (s.kind) {
    case StmtKind::Select: return execSelect(s, ctx);
    case StmtKind::Insert:
        // A bulk insert is answered without a count and returns early, so lastRowcount_ from an
        // earlier statement is not reported as its result.
        if (isBulkInsert(s, ctx.toks)) {
            execInsertBulk(s, ctx);
            done(ctx, kDoneFinal, 0, false);
            return Flow::Next;
        }
        execInsert(s, ctx);
        break;
    case StmtKind::Update: execUpdate(s, ctx); break;
    case StmtKind::Delete: execDelete(s, ctx); break;
    case StmtKind::Truncate: execTruncate(s, ctx); break;
    case StmtKind::Create: execCreate(s, ctx); break;
    case StmtKind::Drop: execDrop(s, ctx); break;
    case StmtKind::Alter: execAlter(s, ctx); break;
    case StmtKind::Declare: execDeclare(s, ctx); return Flow::Next;
    case StmtKind::Set: execSet(s, ctx); break;
    case StmtKind::Print: execPrint(s, ctx); break;
    // Returns rather than breaks, since the common ending would set @@error back to 0 and lose the
    // number just raised.
    case StmtKind::Raiserror: execRaiserror(s, ctx); return Flow::Next;
    case StmtKind::Use: execUse(s, ctx); break;
    case StmtKind::BeginTran: execBeginTran(s, ctx); break;
    case StmtKind::CommitTran: execCommitTran(s, ctx); break;
    case StmtKind::RollbackTran: execRollbackTran(s, ctx); break;
    case StmtKind::SaveTran: execSaveTran(s, ctx); break;
    case StmtKind::Readtext: execReadtext(s, ctx); break;
    case StmtKind::Writetext: execWritetext(s, ctx); break;
    case StmtKind::Exec: return execExec(s, ctx);
    case StmtKind::Block: return execList(s.children, ctx);
    case StmtKind::If:
        // The condition starts after the keyword and ends at condEnd. The first child is the
        // branch for true, the second, if present, the else.
        if (condition(ctx, s.begin + 1, s.condEnd)) return execStmt(s.children[0], ctx);
        if (s.children.size() > 1) return execStmt(s.children[1], ctx);
        return Flow::Next;
    case StmtKind::While:
        // Next and Continue both lead to a new test of the condition; Break ends this loop alone,
        // while Return and Abort are passed up. Cancellation is checked on each round, so an
        // endless loop can still be stopped.
        while (condition(ctx, s.begin + 1, s.condEnd)) {
            if (ctx.out.cancelled()) return Flow::Abort;
            const Flow f = execStmt(s.children[0], ctx);
            if (f == Flow::Break) break;
            if (f == Flow::Return || f == Flow::Abort) return f;
        }
        return Flow::Next;
    case StmtKind::Break: return Flow::Break;
    case StmtKind::Continue: return Flow::Continue;
    case StmtKind::Return: {
        std::size_t pos = s.begin + 1;
        // A plain return leaves returnStatus as it was. With a value, the expression must reach
        // the end of the statement, and the result is converted to int.
        if (pos < s.end) {
            const SqlValue v = evaluate(ctx, pos);
            if (pos != s.end) throw SqlError(Msg::Syntax, {ctx.toks[pos].text});
            ctx.returnStatus = static_cast<std::int32_t>(convertValue(v, makeType(guessSource(v)), makeType(BaseType::Int)).integer);
        }
        return Flow::Return;
    }
    case StmtKind::Waitfor: {
        const Flow f = execWaitfor(s, ctx);
        if (f != Flow::Next) return f;
        break;
    }
    case StmtKind::DeclareCursor: execDeclareCursor(s, ctx); break;
    case StmtKind::Open: execOpen(s, ctx); break;
    case StmtKind::Fetch: execFetch(s, ctx); return Flow::Next;
    case StmtKind::Close: execClose(s, ctx); break;
    case StmtKind::Deallocate: execDeallocate(s, ctx); break;
    case StmtKind::Noop: break;
    }
    const bool counted = s.kind == StmtKind::Insert || s.kind == StmtKind::Update || s.kind == StmtKind::Delete;
    // Only insert, update and delete send lastRowcount_ here; for the others done turns it into 0.
    // A readtext gets no done at this point.
    if (s.kind != StmtKind::Readtext) done(ctx, kDoneFinal, lastRowcount_, counted);
    // Reached only on success, so @@error speaks of the latest statement: after a failed insert, a
    // print that works sets it back to 0.
    lastError_ = 0;
    return Flow::Next;
}

// ---- expressions outside queries ----

SqlValue SessionImpl::evaluate(ExecContext& ctx, std::size_t& pos, TypeInfo* type)
{
    std::vector<SqlValue> binds;
    Translator tr(ctx.toks, *this, binds);
    Scope none;
    const SqlExpr e = tr.expression(pos, none);
    if (type) *type = e.type;
    Stmt stmt = prepare("SELECT " + e.sql, binds);
    if (step(stmt) != SQLITE_ROW) return {};
    return readColumn(stmt.get(), 0);
}

bool SessionImpl::condition(ExecContext& ctx, std::size_t begin, std::size_t end)
{
    std::vector<SqlValue> binds;
    Translator tr(ctx.toks, *this, binds);
    Scope none;
    std::size_t pos = begin;
    const SqlExpr e = tr.expression(pos, none);
    if (pos != end) throw SqlError(Msg::Syntax, {ctx.toks[pos].text});
    // CASE sends an unknown result to the ELSE branch, so with @x null the test @x > 1 counts as
    // false. An expression that ends early is refused before this, unlike in evaluate.
    Stmt stmt = prepare("SELECT CASE WHEN " + e.sql + " THEN 1 ELSE 0 END", binds);
    return step(stmt) == SQLITE_ROW && sqlite3_column_int(stmt.get(), 0) != 0;
}

void SessionImpl::assignVariable(const std::string& name, const SqlValue& value, const TypeInfo& source)
{
    auto& frame = frames_.back();
    auto it = frame.find(name);
    if (it == frame.end()) throw SqlError(Msg::VariableUndeclared, {name});
    // The variable keeps its declared type and the value is converted to it; source says what the
    // value was before.
    it->second.value = convertValue(value, source, it->second.type);
}

void SessionImpl::execDeclare(const Statement& s, ExecContext& ctx)
{
    std::size_t pos = s.begin + 1;
    while (pos < s.end) {
        const Token& t = ctx.toks[pos];
        if (t.kind != TokKind::Variable) throw SqlError(Msg::Syntax, {t.text});
        ++pos;
        if (ctx.toks[pos].is("as")) ++pos;
        TypeInfo type = parseTypeName(ctx.toks, pos);
        type.nullable = true;
        // Parameters already sit in this frame, so declaring a name that a parameter filled is an
        // error too. A new variable starts as null.
        if (frames_.back().count(t.text)) throw SqlError(Msg::VariableRedeclared, {t.text});
        frames_.back()[t.text] = Variable{type, {}};
        if (pos < s.end && ctx.toks[pos].isOp(",")) { ++pos; continue; }
        if (pos < s.end) throw SqlError(Msg::Syntax, {ctx.toks[pos].text});
    }
}

void SessionImpl::execSet(const Statement& s, ExecContext& ctx)
{
    std::size_t pos = s.begin + 1;
    const Token& what = ctx.toks[pos];
    if (what.kind == TokKind::Variable) {
        if (!ctx.toks[pos + 1].isOp("=")) throw SqlError(Msg::Syntax, {ctx.toks[pos + 1].text});
        pos += 2;
        TypeInfo type;
        const SqlValue v = evaluate(ctx, pos, &type);
        if (pos != s.end) throw SqlError(Msg::Syntax, {ctx.toks[pos].text});
        assignVariable(what.text, v, type);
        return;
    }
    // Evaluates an expression, so "set rowcount @n" works as well as a plain number. It works on
    // its own copy of the position and leaves pos where it was.
    auto numberArg = [&]() -> std::int32_t {
        std::size_t p = pos + 1;
        const SqlValue v = evaluate(ctx, p);
        return static_cast<std::int32_t>(convertValue(v, makeType(guessSource(v)), makeType(BaseType::Int)).integer);
    };
    // A negative number is taken as 0.
    if (what.is("rowcount")) rowcount_ = std::max(0, numberArg());
    else if (what.is("textsize")) {
        const std::int32_t n = numberArg();
        // Zero or less goes back to 32768: "set textsize 0" gives 32768, "set textsize 100" gives
        // 100.
        textsize_ = n <= 0 ? 32768 : n;
    } else if (what.is("nocount")) {
        // Any word other than on switches the option off; fmtonly below works the same way.
        nocount_ = ctx.toks[pos + 1].is("on");
    } else if (what.is("fmtonly")) {
        fmtonly_ = ctx.toks[pos + 1].is("on");
    } else if (what.is("chained")) {
        setChained(ctx, pos + 1);
    } else if (what.is("lock")) {
        setLockWait(ctx, pos + 1, s.end);
    } else if (what.is("identity_insert")) {
        std::size_t p = pos + 1;
        std::vector<SqlValue> binds;
        Translator tr(ctx.toks, *this, binds);
        // The table is resolved before on or off is read, and the setting is kept by object id.
        // Repeating on, or giving off without an earlier on, changes nothing.
        const ScopeTable table = tr.resolveTable(parseTableName(ctx.toks, p), "");
        if (!ctx.toks[p].is("on") && !ctx.toks[p].is("off")) throw SqlError(Msg::Syntax, {ctx.toks[p].text});
        if (ctx.toks[p].is("on")) identityInsert_.insert(table.info.id);
        else identityInsert_.erase(table.info.id);
    }
    // Every other option (quoted_identifier, ansinull, dateformat, transaction
    // isolation level, ...) is accepted and has no effect here.
}

// The first expression is the format, those after commas are its arguments. Both are converted to
// varchar(255), and a null argument appears as NULL. pos ends at the first token that is not a
// comma, where the callers check for the end of the statement.
std::string SessionImpl::formatMessageText(ExecContext& ctx, std::size_t& pos, std::size_t end)
{
    TypeInfo type;
    const SqlValue v = evaluate(ctx, pos, &type);
    std::string format = convertValue(v, type, makeType(BaseType::VarChar, true, 255)).bytes;
    std::vector<std::string> args;
    while (pos < end && ctx.toks[pos].isOp(",")) {
        ++pos;
        TypeInfo at;
        const SqlValue a = evaluate(ctx, pos, &at);
        args.push_back(a.isNull() ? "NULL" : convertValue(a, at, makeType(BaseType::VarChar, true, 255)).bytes);
    }
    // Sybase place holders: %1! ... %20!
    std::string out;
    // With arguments a and b, "%2! of %1!" becomes "b of a". A number without an argument, such as
    // %3! here, disappears, while a percent sign not followed by digits and "!" is copied as it
    // stands. Inserted text is not searched again for place holders.
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 2 < format.size() && std::isdigit(static_cast<unsigned char>(format[i + 1]))) {
            std::size_t j = i + 1;
            while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) ++j;
            if (j < format.size() && format[j] == '!') {
                const std::size_t n = static_cast<std::size_t>(std::stoi(format.substr(i + 1, j - i - 1)));
                if (n >= 1 && n <= args.size()) out += args[n - 1];
                i = j;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

void SessionImpl::execPrint(const Statement& s, ExecContext& ctx)
{
    std::size_t pos = s.begin + 1;
    Message m;
    m.text = formatMessageText(ctx, pos, s.end);
    if (pos != s.end) throw SqlError(Msg::Syntax, {ctx.toks[pos].text});
    // Sent straight to the sink with number and severity 0, so a print does not count as an error
    // and does not mark the batch as failed.
    m.number = 0;
    m.severity = 0;
    m.line = static_cast<std::uint16_t>(s.line());
    if (ctx.inProc) m.procedure = ctx.procName;
    ctx.out.sink().message(m);
}

void SessionImpl::execRaiserror(const Statement& s, ExecContext& ctx)
{
    std::size_t pos = s.begin + 1;
    Message m;
    m.severity = kRaiserrorSeverity;
    // This form carries no message number, so it gets 50000. The values after the text are read by
    // formatMessageText as arguments for its place holders; the severity sent stays at
    // kRaiserrorSeverity.
    if (ctx.toks[pos].isOp("(")) {  // raiserror('text', severity, state)
        ++pos;
        m.text = formatMessageText(ctx, pos, s.end);
        m.number = 50000;
        if (ctx.toks[pos].isOp(")")) ++pos;
    } else {
        // The other form starts with the number, as in raiserror 20001 'text'. The comma after it
        // is optional, and without a text the message is empty.
        const SqlValue n = evaluate(ctx, pos);
        m.number = static_cast<std::int32_t>(convertValue(n, makeType(guessSource(n)), makeType(BaseType::Int)).integer);
        if (pos < s.end && ctx.toks[pos].isOp(",")) ++pos;
        if (pos < s.end) m.text = formatMessageText(ctx, pos, s.end);
    }
    if (pos != s.end) throw SqlError(Msg::Syntax, {ctx.toks[pos].text});
    reportError(ctx, m, s.line());
    done(ctx, kDoneError, 0, false);
}

void SessionImpl::execUse(const Statement& s, ExecContext& ctx)
{
    const Token& name = ctx.toks[s.begin + 1];
    if (name.kind != TokKind::Ident || s.end != s.begin + 2) throw SqlError(Msg::Syntax, {name.text});
    // Changing the database replaces the connection, and an open transaction belongs to the old
    // one, so it is refused.
    if (trancount_ > 0) throw SqlError(Msg::NotAllowedInTran, {"USE DATABASE"});
    auto real = server_.findDatabase(name.text);
    if (!real) throw SqlError(Msg::UnknownDatabase, {name.text});
    const std::string old = dbName_;
    if (*real != dbName_) {
        std::string error;
        // The new connection is opened before the old one is given up, so a failure leaves the
        // session in its former database. Temp tables outlast the change because they live in the
        // tempdb file under this session's number, not in the connection.
        SqliteDb next = server_.openDatabase(*real, error);
        if (!next) throw SqlError(Msg::EngineFailure, {error});
        db_ = std::move(next);
        dbName_ = *real;
        server_.updateSession(spid_, dbName_);
    }
    // Every use answers with the change of context, also of the current database.
    ctx.out.sink().databaseChanged(dbName_, old);
    Message m = makeMessage(Msg::DatabaseChanged, {dbName_});
    m.line = static_cast<std::uint16_t>(s.line());
    ctx.out.sink().message(m);
}

// Sends a result built in memory: the column format first, then the rows, then a done with their
// count. With no rows the client still gets the format and a count of 0. @@rowcount is set here as
// well.
void SessionImpl::emitResultSet(ExecContext& ctx, const std::vector<Column>& columns,
                                const std::vector<std::vector<Value>>& rows)
{
    ctx.out.sink().rowFormat(columns);
    for (const auto& r : rows) ctx.out.sink().row(r);
    lastRowcount_ = static_cast<std::int32_t>(rows.size());
    done(ctx, kDoneFinal, lastRowcount_, true);
}

}  // namespace tdslite::engine
