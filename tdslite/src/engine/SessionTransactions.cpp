// Sybase transactions on SQLite: begin/commit nest by count, the outermost
// begin opens a deferred SQLite transaction (no write lock until the first
// write), rollback undoes everything unless it names a save point.
#include "engine/SessionImpl.h"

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
    execSql(db_.get(), "ROLLBACK");
    trancount_ = 0;
    tranName_.clear();
    savepoints_.clear();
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
