// Sybase transactions on SQLite: begin/commit nest by count, the outermost
// begin opens a deferred SQLite transaction (no write lock until the first
// write), rollback undoes everything unless it names a save point. Writers
// take the database's write lock before their first change and keep it to
// the end of the transaction; others wait for it.
#include "engine/SessionImpl.h"

#include <limits>

namespace tdslite::engine {
namespace {

std::string nameOperand(const Statement& s, const std::vector<Token>& toks)
{
    const Token& last = toks[s.end - 1];
    if (s.end - s.begin >= 2 && (last.kind == TokKind::Ident || last.kind == TokKind::Variable) &&
        !last.is("tran") && !last.is("transaction") && !last.is("work")) {
        return last.text;
    }
    return {};
}

}  // namespace

void SessionImpl::rollbackAll()
{
    bufferOpenCursors();
    execSql(db_.get(), "ROLLBACK");
    trancount_ = 0;
    tranName_.clear();
    savepoints_.clear();
    releaseWriteLock();
}

bool SessionImpl::writesData(const Statement& s, const std::vector<Token>& toks) const
{
    switch (s.kind) {
    case StmtKind::Insert: case StmtKind::Update: case StmtKind::Delete: case StmtKind::Truncate:
    case StmtKind::Create: case StmtKind::Drop: case StmtKind::Alter: case StmtKind::Writetext:
        return true;
    case StmtKind::Select:  // select ... into
        return findTopLevel(toks, s.begin, s.end, [](const Token& t) { return t.is("into"); }) != s.end;
    default:
        return false;
    }
}

std::chrono::milliseconds SessionImpl::lockWait() const
{
    return lockWait_ ? *lockWait_ : std::chrono::milliseconds(server_.options().lockTimeoutMs);
}

void SessionImpl::acquireWriteLock(ExecContext& ctx)
{
    if (lockedDatabase_ == dbName_) return;
    const auto result = server_.writeLocks().acquire(dbName_, spid_, lockWait(), [&] { return ctx.out.cancelled(); });
    switch (result) {
    case WriteLocks::Result::Granted: break;
    case WriteLocks::Result::Cancelled: throw StatementCancelled{};
    case WriteLocks::Result::Deadlock:
        if (trancount_ > 0) rollbackAll();
        throw SqlError(Msg::Deadlock, {std::to_string(spid_)});
    case WriteLocks::Result::Timeout:
        if (trancount_ > 0) rollbackAll();
        throw SqlError(lockWaitMessage(), true);
    }
    lockedDatabase_ = dbName_;
    bufferOpenCursors();  // their reads would otherwise keep this connection on an older snapshot
    // A transaction that only read so far restarts on the data as it is now,
    // so that its first write never meets a change committed since it began
    // (Sybase reads hold no locks past the statement either).
    if (trancount_ > 0 && sqlite3_txn_state(db_.get(), "main") == SQLITE_TXN_READ) {
        execSql(db_.get(), "ROLLBACK");
        run("BEGIN DEFERRED");
        for (const std::string& name : savepoints_) run("SAVEPOINT " + quoteIdent(name));
    }
}

void SessionImpl::releaseWriteLock()
{
    if (!lockedDatabase_) return;
    server_.writeLocks().release(*lockedDatabase_, spid_);
    lockedDatabase_.reset();
}

// set lock wait [seconds] | set lock nowait
void SessionImpl::setLockWait(ExecContext& ctx, std::size_t pos, std::size_t end)
{
    const Token& how = ctx.toks[pos];
    if (how.is("nowait") && pos + 1 == end) {
        lockWait_ = std::chrono::milliseconds(0);
        return;
    }
    if (!how.is("wait")) throw SqlError(Msg::Syntax, {how.kind == TokKind::End ? "end of batch" : how.text});
    ++pos;
    if (pos == end) {
        lockWait_ = std::chrono::milliseconds(std::numeric_limits<int>::max());
        return;
    }
    const SqlValue v = evaluate(ctx, pos);
    if (pos != end) throw SqlError(Msg::Syntax, {ctx.toks[pos].text});
    const std::int64_t seconds = convertValue(v, makeType(guessSource(v)), makeType(BaseType::Int)).integer;
    if (seconds < 0) throw SqlError(Msg::Syntax, {std::to_string(seconds)});
    lockWait_ = std::chrono::milliseconds(seconds * 1000);
}

Message SessionImpl::lockWaitMessage()
{
    std::int64_t dbid = 0;
    Stmt q(db_.get(), "SELECT dbid FROM " + masterSchema() + ".sysdatabases WHERE name = ?1");
    q.bind(1, dbName_);
    if (q.valid() && q.step() == SQLITE_ROW) dbid = q.columnInt(0);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(lockWait()).count();
    return makeMessage(Msg::LockWaitTimeout, {lockWait_ ? "SESSION" : "SERVER", std::to_string(seconds),
                                               std::to_string(spid_), std::to_string(dbid)});
}

void SessionImpl::execBeginTran(const Statement& s, ExecContext& ctx)
{
    if (trancount_ == 0) {
        run("BEGIN DEFERRED");
        tranName_ = nameOperand(s, ctx.toks);
        savepoints_.clear();
    }
    ++trancount_;
}

// In chained mode a statement that reads or changes table data opens a
// transaction when none is open, as if "begin tran" had come before it.
bool SessionImpl::startsChainedTransaction(const Statement& s, const std::vector<Token>& toks) const
{
    if (!chained_ || trancount_ > 0) return false;
    switch (s.kind) {
    case StmtKind::Insert: return !isBulkInsert(s, toks);
    case StmtKind::Update: case StmtKind::Delete: case StmtKind::Open: case StmtKind::Fetch:
        return true;
    case StmtKind::Select:  // one that reads a table
        return findTopLevel(toks, s.begin, s.end, [](const Token& t) { return t.is("from"); }) != s.end;
    default:
        return false;
    }
}

void SessionImpl::beginChainedTransaction()
{
    run("BEGIN DEFERRED");
    tranName_.clear();
    savepoints_.clear();
    trancount_ = 1;
}

// set chained on|off: only outside a transaction.
void SessionImpl::setChained(ExecContext& ctx, std::size_t pos)
{
    const Token& how = ctx.toks[pos];
    if (!how.is("on") && !how.is("off")) throw SqlError(Msg::Syntax, {how.kind == TokKind::End ? "end of batch" : how.text});
    if (trancount_ > 0) throw SqlError(Msg::NotAllowedInTran, {"SET CHAINED"});
    chained_ = how.is("on");
}

void SessionImpl::execCommitTran(const Statement&, ExecContext&)
{
    if (trancount_ == 0) throw SqlError(Msg::CommitWithoutBegin);
    if (trancount_ == 1) {
        run("COMMIT");
        tranName_.clear();
        savepoints_.clear();
    }
    --trancount_;
}

void SessionImpl::execRollbackTran(const Statement& s, ExecContext& ctx)
{
    const std::string name = nameOperand(s, ctx.toks);
    if (trancount_ == 0) {
        if (!name.empty()) throw SqlError(Msg::NoSuchSavepoint, {name});
        throw SqlError(Msg::RollbackWithoutBegin);
    }
    if (name.empty() || name == tranName_) {
        rollbackAll();
        return;
    }
    for (std::size_t i = savepoints_.size(); i-- > 0;) {
        if (savepoints_[i] == name) {
            bufferOpenCursors();
            run("ROLLBACK TO " + quoteIdent(name));
            savepoints_.resize(i + 1);
            return;
        }
    }
    throw SqlError(Msg::NoSuchSavepoint, {name});
}

void SessionImpl::execSaveTran(const Statement& s, ExecContext& ctx)
{
    const std::string name = nameOperand(s, ctx.toks);
    if (trancount_ == 0) throw SqlError(Msg::SaveOutsideTran);
    if (name.empty()) throw SqlError(Msg::Syntax, {ctx.toks[s.end].text});
    run("SAVEPOINT " + quoteIdent(name));
    savepoints_.push_back(name);
}

}  // namespace tdslite::engine
