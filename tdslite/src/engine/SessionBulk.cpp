// Bulk copy into a table: "insert bulk <table>" makes the session wait for
// the table's rows, which the client sends in a bulk message in the row
// format a "select * from <table>" describes; the rows go in as one unit.
#include "engine/SessionImpl.h"

namespace tdslite::engine {
namespace {

constexpr std::string_view kBulkSavepoint = "tdsl_bulk";

std::string tableText(const TableName& name)
{
    return name.database.empty() ? name.name : name.database + ".." + name.name;
}

}  // namespace

bool SessionImpl::isBulkInsert(const Statement& s, const std::vector<Token>& toks) const
{
    if (s.end < s.begin + 3 || !toks[s.begin + 1].is("bulk")) return false;
    const Token& next = toks[s.begin + 2];
    return next.kind == TokKind::Ident && !next.is("values") && !next.is("select") && !next.is("exec") &&
           !next.is("execute");
}

void SessionImpl::execInsertBulk(const Statement& s, ExecContext& ctx)
{
    std::size_t pos = s.begin + 2;
    const TableName name = parseTableName(ctx.toks, pos);
    std::vector<SqlValue> binds;
    Translator tr(ctx.toks, *this, binds);
    const ScopeTable target = tr.resolveTable(name, name.name);
    if (target.info.kind != 'U') throw SqlError(Msg::UnknownObject, {name.name});
    // Options such as "with nodescribe" change nothing here.
    BulkCopy copy;
    copy.table = tableText(name);
    copy.tableId = target.info.id;
    for (const ColumnInfo& c : target.info.columns) {
        copy.format.push_back(wireColumn(c.type, c.name));
        copy.columns.push_back(c);
    }
    bulkCopy_ = std::move(copy);
}

// The timestamp, and the identity unless set identity_insert is on: the
// server's values, whatever the rows carry.
bool SessionImpl::serverFills(const BulkCopy& copy, const ColumnInfo& c) const
{
    return c.type.base == BaseType::Timestamp || (c.identity && !identityInsert_.count(copy.tableId));
}

const std::vector<Column>* SessionImpl::bulkCopyFormat() const
{
    return bulkCopy_ ? &bulkCopy_->format : nullptr;
}

void SessionImpl::receiveBulkRows(std::vector<std::vector<Value>>& rows, const std::string& malformed, ResultSink& sink)
{
    const BulkCopy copy = std::move(*bulkCopy_);
    bulkCopy_.reset();
    Output out(sink);
    const CancelWatch watch(db_.get(), out);
    // Every row runs the same insert, its values passed in variables.
    std::string names, values;
    frames_.emplace_back();
    for (std::size_t i = 0; i < copy.columns.size(); ++i) {
        const ColumnInfo& c = copy.columns[i];
        if (serverFills(copy, c)) continue;
        const std::string variable = "@tdsl_bulk" + std::to_string(i);
        names += (names.empty() ? "" : ", ") + c.name;
        values += (values.empty() ? "" : ", ") + variable;
        TypeInfo type = c.type;
        type.nullable = true;
        frames_.back()[variable] = Variable{type, {}};
    }
    const std::string sql = "insert into " + copy.table + " (" + names + ") values (" + values + ")";
    const auto toks = tokenize(sql);
    ExecContext ctx{out, sql, *toks};
    std::int32_t count = 0;
    bool open = false;
    // The batch goes in whole or not at all.
    auto undo = [&] {
        if (!open) return;
        execSql(db_.get(), "ROLLBACK TO " + std::string(kBulkSavepoint));
        execSql(db_.get(), "RELEASE " + std::string(kBulkSavepoint));
    };
    try {
        if (!malformed.empty()) throw SqlError(Msg::BadRequest, {malformed});
        const std::vector<Statement> list = parseStatements(*toks, 0, toks->size() - 1);
        acquireWriteLock(ctx);
        run("SAVEPOINT " + std::string(kBulkSavepoint));
        open = true;
        for (const std::vector<Value>& row : rows) {
            if (ctx.out.cancelled()) throw StatementCancelled{};
            for (std::size_t i = 0; i < copy.columns.size() && i < row.size(); ++i) {
                const ColumnInfo& c = copy.columns[i];
                if (serverFills(copy, c)) continue;
                assignVariable("@tdsl_bulk" + std::to_string(i), fromWire(row[i], copy.format[i]), typeOfWireColumn(copy.format[i]));
            }
            execInsert(list.front(), ctx);
            ++count;
        }
        run("RELEASE " + std::string(kBulkSavepoint));
        open = false;
        lastRowcount_ = count;
        lastError_ = 0;
        done(ctx, kDoneFinal, count, true);
    } catch (const StatementCancelled&) {
        undo();  // the client gave up: nothing of this batch stays
        out.abandon();
    } catch (const SqlError& e) {
        undo();
        Message m = e.message;
        if (m.number == static_cast<std::int32_t>(Msg::LockWaitTimeout)) m = lockWaitMessage();
        reportError(ctx, m, 1);
        done(ctx, kDoneError, 0, false);
    } catch (const std::exception& e) {
        undo();
        reportError(ctx, makeMessage(Msg::EngineFailure, {e.what()}), 1);
        done(ctx, kDoneError, 0, false);
    }
    if (trancount_ == 0) releaseWriteLock();
    frames_.pop_back();
    out.finish();
}

}  // namespace tdslite::engine
