// Insert, update, delete and truncate: values converted to each column's
// storage form, the timestamp column set on insert and changed by every
// update, set rowcount limiting the rows touched.
#include <algorithm>

#include "engine/SessionImpl.h"

namespace tdslite::engine {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The first top-level occurrence of one of the words in [pos, end).
std::size_t findWord(const std::vector<Token>& toks, std::size_t pos, std::size_t end,
                     std::initializer_list<std::string_view> words)
{
    const std::size_t at = findTopLevel(toks, pos, end, [&](const Token& t) {
        for (std::string_view w : words) {
            if (t.is(w)) return true;
        }
        return false;
    });
    return at == end ? kNone : at;
}

std::string tableSql(const ScopeTable& st)
{
    return (st.info.schema == "main" ? "" : quoteIdent(st.info.schema) + ".") + quoteIdent(st.info.name);
}

void requireTable(const ScopeTable& st)
{
    if (st.info.kind == 'V') throw SqlError(Msg::Syntax, {st.info.name});
}

// The statement's target table named at pos (pos ends after the name); views are refused.
ScopeTable resolveTarget(Translator& tr, const std::vector<Token>& toks, std::size_t& pos)
{
    ScopeTable target = tr.resolveTable(parseTableName(toks, pos), "");
    requireTable(target);
    return target;
}

// The SQL of the where clause whose keyword is at whereAt and which runs to
// end; empty without one (whereAt == kNone).
std::string whereSql(Translator& tr, const std::vector<Token>& toks, std::size_t whereAt, std::size_t end,
                     const Scope& scope)
{
    if (whereAt == kNone) return {};
    std::size_t p = whereAt + 1;
    std::string where = tr.expression(p, scope).sql;
    if (p != end) throw SqlError(Msg::Syntax, {toks[p].text});
    return where;
}

}  // namespace

void SessionImpl::execInsert(const Statement& s, ExecContext& ctx)
{
    const auto& toks = ctx.toks;
    std::size_t pos = s.begin + 1;
    if (toks[pos].is("into")) ++pos;
    std::vector<SqlValue> binds;
    Translator tr(toks, *this, binds);
    const ScopeTable target = resolveTarget(tr, toks, pos);
    const TableInfo& info = target.info;

    std::vector<const ColumnInfo*> columns;
    bool explicitList = false;
    if (toks[pos].isOp("(")) {
        explicitList = true;
        ++pos;
        while (true) {
            if (toks[pos].kind != TokKind::Ident) throw SqlError(Msg::Syntax, {toks[pos].text});
            const ColumnInfo* c = info.column(toks[pos].text);
            if (!c) throw SqlError(Msg::InvalidColumn, {toks[pos].text});
            columns.push_back(c);
            ++pos;
            if (toks[pos].isOp(",")) { ++pos; continue; }
            if (!toks[pos].isOp(")")) throw SqlError(Msg::Syntax, {toks[pos].text});
            ++pos;
            break;
        }
    } else {
        for (const ColumnInfo& c : info.columns) {
            if (!c.identity) columns.push_back(&c);  // numbered by the server
        }
    }
    for (const ColumnInfo* c : columns) {
        if (c->identity && !identityInsert_.count(info.id)) throw SqlError(Msg::IdentityInsertOff, {info.name});
    }
    const ColumnInfo* timestamp = info.timestampColumn >= 0 ? &info.columns[static_cast<std::size_t>(info.timestampColumn)] : nullptr;
    auto fitColumns = [&](std::size_t valueCount) {
        if (!explicitList && timestamp && valueCount + 1 == columns.size()) {
            columns.erase(std::find(columns.begin(), columns.end(), timestamp));
        }
        if (valueCount != columns.size()) throw SqlError(Msg::InsertMismatch);
    };

    std::string names, valuesSql;
    auto addName = [&](const ColumnInfo* c) { names += (names.empty() ? "" : ", ") + quoteIdent(c->name); };
    std::string sql;
    if (toks[pos].is("values")) {
        ++pos;
        if (!toks[pos].isOp("(")) throw SqlError(Msg::Syntax, {toks[pos].text});
        ++pos;
        Scope none;
        std::vector<SqlExpr> exprs;
        while (!(exprs.empty() && toks[pos].isOp(")") && columns.empty())) {  // "values ()" with only an identity column
            exprs.push_back(tr.expression(pos, none));
            if (toks[pos].isOp(",")) { ++pos; continue; }
            if (!toks[pos].isOp(")")) throw SqlError(Msg::Syntax, {toks[pos].text});
            break;
        }
        ++pos;
        if (pos != s.end) throw SqlError(Msg::Syntax, {toks[pos].text});
        fitColumns(exprs.size());
        for (std::size_t i = 0; i < columns.size(); ++i) {
            addName(columns[i]);
            const std::string v = columns[i] == timestamp ? "tdsl_ts()" : tr.convertForStorage(exprs[i], columns[i]->type);
            valuesSql += (i ? ", " : "") + v;
        }
        if (timestamp && std::find(columns.begin(), columns.end(), timestamp) == columns.end()) {
            addName(timestamp);
            valuesSql += std::string(valuesSql.empty() ? "" : ", ") + "tdsl_ts()";
        }
        sql = "INSERT INTO " + tableSql(target) + (names.empty() ? " DEFAULT VALUES" : " (" + names + ") VALUES (" + valuesSql + ")");
    } else if (toks[pos].is("select")) {
        const SelectPlan plan = tr.select(pos, s.end, nullptr, true);
        fitColumns(plan.columns.size());
        for (std::size_t i = 0; i < columns.size(); ++i) {
            addName(columns[i]);
            SqlExpr e;
            e.sql = "c" + std::to_string(i + 1);
            e.type = plan.columns[i].type;
            const std::string v = columns[i] == timestamp ? "tdsl_ts()" : tr.convertForStorage(e, columns[i]->type);
            valuesSql += (i ? ", " : "") + v;
        }
        if (timestamp && std::find(columns.begin(), columns.end(), timestamp) == columns.end()) {
            addName(timestamp);
            valuesSql += ", tdsl_ts()";
        }
        sql = "INSERT INTO " + tableSql(target) + " (" + names + ") SELECT " + valuesSql + " FROM (" + plan.sql + ")";
        if (rowcount_ > 0) sql += " LIMIT " + std::to_string(rowcount_);
    } else {
        throw SqlError(Msg::Syntax, {toks[pos].text});
    }
    run(sql, binds);
    lastRowcount_ = sqlite3_changes(db_.get());
    identity_ = info.identityColumn >= 0 && lastRowcount_ > 0 ? sqlite3_last_insert_rowid(db_.get()) : 0;
}

void SessionImpl::execUpdate(const Statement& s, ExecContext& ctx)
{
    const auto& toks = ctx.toks;
    std::size_t pos = s.begin + 1;
    std::vector<SqlValue> binds;
    Translator tr(toks, *this, binds);
    Scope scope;
    scope.tables.reserve(16);
    scope.tables.push_back(resolveTarget(tr, toks, pos));
    if (!toks[pos].is("set")) throw SqlError(Msg::Syntax, {toks[pos].text});
    ++pos;
    const std::size_t fromAt = findWord(toks, pos, s.end, {"from"});
    const std::size_t whereAt = findWord(toks, pos, s.end, {"where"});
    const std::size_t setEnd = std::min({fromAt, whereAt, s.end});
    std::string fromSql;
    if (fromAt != kNone) fromSql = tr.fromClause(fromAt + 1, whereAt != kNone ? whereAt : s.end, scope, scope.tables[0].info.id);
    const TableInfo& info = scope.tables[0].info;

    std::string sets;
    while (pos < setEnd) {
        std::size_t namePos = pos;
        if (toks[pos].kind != TokKind::Ident) throw SqlError(Msg::Syntax, {toks[pos].text});
        // "col", "t.col"
        while (toks[pos + 1].isOp(".") && toks[pos + 2].kind == TokKind::Ident) {
            pos += 2;
            namePos = pos;
        }
        const ColumnInfo* c = info.column(toks[namePos].text);
        if (!c) throw SqlError(Msg::InvalidColumn, {toks[namePos].text});
        if (c->identity) throw SqlError(Msg::IdentityUpdate, {c->name});
        ++pos;
        if (!toks[pos].isOp("=")) throw SqlError(Msg::Syntax, {toks[pos].text});
        ++pos;
        const SqlExpr e = tr.expression(pos, scope);
        if (c->type.base != BaseType::Timestamp) {
            sets += (sets.empty() ? "" : ", ") + quoteIdent(c->name) + " = " + tr.convertForStorage(e, c->type);
        }
        if (pos < setEnd && toks[pos].isOp(",")) { ++pos; continue; }
        if (pos != setEnd) throw SqlError(Msg::Syntax, {toks[pos].text});
    }
    if (info.timestampColumn >= 0) {
        sets += (sets.empty() ? "" : ", ") + quoteIdent(info.columns[static_cast<std::size_t>(info.timestampColumn)].name) + " = tdsl_ts()";
    }
    const std::string where = whereSql(tr, toks, whereAt, s.end, scope);
    // The target under the name the statement uses for it (a temporary table's differs from its tempdb name).
    const std::string targetAs = tableSql(scope.tables[0]) + " AS " + quoteIdent(scope.tables[0].alias);
    std::string sql = "UPDATE " + targetAs + " SET " + sets;
    if (!fromSql.empty()) sql += " FROM " + fromSql;
    if (rowcount_ > 0 && fromSql.empty()) {
        sql += " WHERE rowid IN (SELECT rowid FROM " + targetAs + (where.empty() ? "" : " WHERE " + where) +
               " LIMIT " + std::to_string(rowcount_) + ")";
    } else if (!where.empty()) {
        sql += " WHERE " + where;
    }
    run(sql, binds);
    lastRowcount_ = sqlite3_changes(db_.get());
}

void SessionImpl::execDelete(const Statement& s, ExecContext& ctx)
{
    const auto& toks = ctx.toks;
    std::size_t pos = s.begin + 1;
    if (toks[pos].is("from")) ++pos;
    std::vector<SqlValue> binds;
    Translator tr(toks, *this, binds);
    Scope scope;
    scope.tables.reserve(16);
    scope.tables.push_back(resolveTarget(tr, toks, pos));
    const std::size_t fromAt = findWord(toks, pos, s.end, {"from"});
    const std::size_t whereAt = findWord(toks, pos, s.end, {"where"});
    if (pos != std::min({fromAt, whereAt, s.end})) throw SqlError(Msg::Syntax, {toks[pos].text});
    std::string fromSql;
    if (fromAt != kNone) fromSql = tr.fromClause(fromAt + 1, whereAt != kNone ? whereAt : s.end, scope, scope.tables[0].info.id);
    const std::string where = whereSql(tr, toks, whereAt, s.end, scope);
    const std::string target = tableSql(scope.tables[0]);
    const std::string alias = quoteIdent(scope.tables[0].alias);
    std::string sql = "DELETE FROM " + target;
    if (!fromSql.empty() || rowcount_ > 0) {
        sql += " WHERE rowid IN (SELECT " + alias + ".rowid FROM " + target + " AS " + alias +
               (fromSql.empty() ? "" : ", " + fromSql) + (where.empty() ? "" : " WHERE " + where) +
               (rowcount_ > 0 ? " LIMIT " + std::to_string(rowcount_) : "") + ")";
    } else if (!where.empty()) {
        sql = "DELETE FROM " + target + " AS " + alias + " WHERE " + where;
    }
    run(sql, binds);
    lastRowcount_ = sqlite3_changes(db_.get());
}

void SessionImpl::execTruncate(const Statement& s, ExecContext& ctx)
{
    std::size_t pos = s.begin + 1;
    if (!ctx.toks[pos].is("table")) throw SqlError(Msg::Syntax, {ctx.toks[pos].text});
    ++pos;
    std::vector<SqlValue> binds;
    Translator tr(ctx.toks, *this, binds);
    const ScopeTable target = resolveTarget(tr, ctx.toks, pos);
    run("DELETE FROM " + tableSql(target));
    lastRowcount_ = 0;
}

}  // namespace tdslite::engine
