// create table/index/view/procedure/database, drop, alter table add: the
// SQLite objects and the catalog rows change together inside one save point.
#include "engine/SessionImpl.h"

namespace tdslite::engine {
namespace {

// Makes a statement's several SQLite changes all-or-nothing, inside or
// outside a user transaction.
class StatementSavepoint {
public:
    // SQLite nests a save point inside an open transaction and starts a transaction if there is
    // none. If it cannot be set, ok_ stays false and the destructor leaves the database alone.
    explicit StatementSavepoint(sqlite3* db) : db_(db) { ok_ = execSql(db_, "SAVEPOINT tdsl_statement") == SQLITE_OK; }
    // ROLLBACK TO undoes the changes but leaves the save point in place, so RELEASE follows in
    // both cases. Leaving the scope by an exception gets here with released_ false, which is how a
    // failed statement is undone.
    ~StatementSavepoint()
    {
        if (!ok_) return;
        if (!released_) execSql(db_, "ROLLBACK TO tdsl_statement");
        execSql(db_, "RELEASE tdsl_statement");
    }
    StatementSavepoint(const StatementSavepoint&) = delete;
    StatementSavepoint& operator=(const StatementSavepoint&) = delete;
    // Only marks the work as complete; the release comes when the object goes out of scope. Call
    // it last, since an exception after it no longer undoes anything.
    void commit() { released_ = true; }

private:
    sqlite3* db_;
    bool ok_ = false;
    bool released_ = false;
};

// Drops the database part of a written name: views, procedures and altered tables are looked up in
// "main".
std::string plainName(const std::vector<Token>& toks, std::size_t& pos)
{
    return parseTableName(toks, pos).name;
}

void expectEnd(const std::vector<Token>& toks, std::size_t pos, std::size_t end)
{
    if (pos != end) throw SqlError(Msg::Syntax, {toks[pos].kind == TokKind::End ? "end of batch" : toks[pos].text});
}

}  // namespace

// The index options are left for createIndexStmt to read, and createProcedureStmt gets the
// position of "create" itself because the stored text starts there.
void SessionImpl::execCreate(const Statement& s, ExecContext& ctx)
{
    const auto& toks = ctx.toks;
    std::size_t pos = s.begin + 1;
    if (toks[pos].is("table")) return createTableStmt(ctx, pos + 1, s.end);
    if (toks[pos].is("view")) return createViewStmt(ctx, pos + 1, s.end);
    if (toks[pos].is("procedure") || toks[pos].is("proc")) return createProcedureStmt(ctx, s.begin, s.end);
    if (toks[pos].is("database")) return createDatabaseStmt(ctx, pos + 1, s.end);
    if (toks[pos].is("unique") || toks[pos].is("clustered") || toks[pos].is("nonclustered") || toks[pos].is("index")) {
        return createIndexStmt(ctx, pos, s.end);
    }
    throw SqlError(Msg::Syntax, {toks[pos].text});
}

// The whole statement is parsed and the name checked before the save point opens, so a syntax
// error is found before anything is written.
void SessionImpl::createTableStmt(ExecContext& ctx, std::size_t pos, std::size_t end)
{
    const auto& toks = ctx.toks;
    const TableName written = parseTableName(toks, pos);
    const auto [schema, name] = locateTable(*this, written);
    if (!toks[pos].isOp("(")) throw SqlError(Msg::Syntax, {toks[pos].text});
    // Finds the bracket that closes the column list: in "(a int, b numeric(8,2))" depth goes 1, 2,
    // 1, 0 and the scan stops at the last bracket, not the one after 8,2.
    std::size_t close = pos;
    for (int depth = 0; close < end; ++close) {
        if (toks[close].isOp("(")) ++depth;
        if (toks[close].isOp(")") && --depth == 0) break;
    }
    if (close >= end) throw SqlError(Msg::Syntax, {"end of batch"});
    expectEnd(toks, close + 1, end);
    std::vector<IndexDef> constraints;
    const std::vector<ColumnDef> defs = parseColumnDefs(toks, pos + 1, close, constraints);
    if (findObject(db_.get(), schema, name)) throw SqlError(Msg::ObjectExists, {written.name});
    StatementSavepoint sp(db_.get());
    createTable(db_.get(), name, defs, 'U', 0, schema);
    auto info = findTable(db_.get(), schema, name);
    int n = 0;
    for (IndexDef& idx : constraints) {
        // Unnamed constraints are named after the table: for t, a clustered one becomes t_pk and
        // the others t_uk1, t_uk2 in order.
        if (idx.name.empty()) idx.name = written.name + (idx.clustered ? "_pk" : "_uk" + std::to_string(++n));
        createIndex(db_.get(), *info, idx);
    }
    sp.commit();
}

void SessionImpl::createIndexStmt(ExecContext& ctx, std::size_t pos, std::size_t end)
{
    const auto& toks = ctx.toks;
    IndexDef idx;
    // The options may come in any order before "index". Any other word, or the end of the batch,
    // throws, so the loop cannot run past the tokens.
    while (!toks[pos].is("index")) {
        if (toks[pos].is("unique")) idx.unique = true;
        else if (toks[pos].is("clustered")) idx.clustered = true;
        else if (!toks[pos].is("nonclustered")) throw SqlError(Msg::Syntax, {toks[pos].text});
        ++pos;
    }
    ++pos;
    if (toks[pos].kind != TokKind::Ident) throw SqlError(Msg::Syntax, {toks[pos].text});
    idx.name = toks[pos++].text;
    if (!toks[pos].is("on")) throw SqlError(Msg::Syntax, {toks[pos].text});
    ++pos;
    const auto [schema, table] = locateTable(*this, parseTableName(toks, pos));
    if (!toks[pos].isOp("(")) throw SqlError(Msg::Syntax, {toks[pos].text});
    ++pos;
    while (true) {
        if (toks[pos].kind != TokKind::Ident) throw SqlError(Msg::Syntax, {toks[pos].text});
        idx.columns.push_back(toks[pos++].text);
        if (toks[pos].is("asc") || toks[pos].is("desc")) ++pos;
        if (toks[pos].isOp(",")) { ++pos; continue; }
        if (!toks[pos].isOp(")")) throw SqlError(Msg::Syntax, {toks[pos].text});
        ++pos;
        break;
    }
    if (pos < end && toks[pos].is("with")) pos = end;  // with ignore_dup_key, fillfactor = n, ...
    expectEnd(toks, pos, end);
    auto info = findTable(db_.get(), schema, table);
    if (!info || info->kind != 'U') throw SqlError(Msg::UnknownObject, {table});
    StatementSavepoint sp(db_.get());
    createIndex(db_.get(), *info, idx);
    sp.commit();
}

// The translated select becomes the body of a SQLite view, and the catalog gets an object row of
// kind 'V' plus the columns, typed from the select's plan.
void SessionImpl::createViewStmt(ExecContext& ctx, std::size_t pos, std::size_t end)
{
    const auto& toks = ctx.toks;
    const std::string name = plainName(toks, pos);
    std::vector<std::string> names;
    if (toks[pos].isOp("(")) {
        ++pos;
        while (toks[pos].kind == TokKind::Ident) {
            names.push_back(toks[pos++].text);
            if (toks[pos].isOp(",")) ++pos;
        }
        if (!toks[pos].isOp(")")) throw SqlError(Msg::Syntax, {toks[pos].text});
        ++pos;
    }
    if (!toks[pos].is("as")) throw SqlError(Msg::Syntax, {toks[pos].text});
    ++pos;
    std::vector<SqlValue> binds;
    Translator tr(toks, *this, binds);
    const SelectPlan plan = tr.select(pos, end, nullptr, true);
    // A variable in the select leaves an entry in binds, and a stored view has nowhere to get that
    // value later.
    if (!binds.empty()) throw SqlError(Msg::Syntax, {"@"});
    if (!names.empty() && names.size() != plan.columns.size()) throw SqlError(Msg::InsertMismatch);
    std::vector<ColumnDef> defs;
    std::string list;
    for (std::size_t i = 0; i < plan.columns.size(); ++i) {
        ColumnDef d;
        // A name from the view's own list wins over the column's name in the select; if there is
        // neither, the position is used, so the second column becomes col2.
        d.name = !names.empty() ? names[i] : plan.columns[i].meta.name;
        if (d.name.empty()) d.name = "col" + std::to_string(i + 1);
        d.type = plan.columns[i].type;
        list += (i ? ", " : "") + quoteIdent(d.name);
        defs.push_back(std::move(d));
    }
    if (findObject(db_.get(), "main", name)) throw SqlError(Msg::ObjectExists, {name});
    StatementSavepoint sp(db_.get());
    mustExec(db_.get(), "CREATE VIEW " + quoteIdent(name) + " (" + list + ") AS " + plan.sql);
    const std::int32_t id = nextObjectId(db_.get());
    addObjectRow(db_.get(), id, name, 'V');
    addCatalogColumns(db_.get(), id, defs, 1);
    sp.commit();
}

// pos is the word "create", so the name is at pos + 2. Nothing is made in SQLite's own schema: a
// procedure is an object row of kind 'P' and its source text in syscomments.
void SessionImpl::createProcedureStmt(ExecContext& ctx, std::size_t pos, std::size_t end)
{
    const auto& toks = ctx.toks;
    std::size_t p = pos + 2;
    const std::string name = plainName(toks, p);
    // Check the header and body now so that errors show at creation.
    std::vector<std::string> parameters;
    const std::size_t body = checkProcedureHeader(toks, pos + 2, parameters);
    if (body >= end) throw SqlError(Msg::Syntax, {"end of batch"});
    checkProcedureBody(toks, parameters, body, end);
    if (findObject(db_.get(), "main", name)) throw SqlError(Msg::ObjectExists, {name});
    // Copies the source as written, comments and spacing included, from "create" up to the token
    // at end; toks[end] must therefore exist, if only as the end marker.
    const std::string text(ctx.source.substr(toks[pos].offset, toks[end].offset - toks[pos].offset));
    StatementSavepoint sp(db_.get());
    const std::int32_t id = nextObjectId(db_.get());
    addObjectRow(db_.get(), id, name, 'P');
    Stmt ins(db_.get(), "INSERT INTO syscomments VALUES (?1, 1, 1, 0, 0, ?2)");
    ins.bind(1, id).bind(2, text);
    if (ins.step() != SQLITE_DONE) throw SqlError(Msg::EngineFailure, {sqlite3_errmsg(db_.get())});
    sp.commit();
}

// Makes the table and then fills it under one save point, so a failure while copying also removes
// the new table. It is refused in a user transaction.
void SessionImpl::selectInto(const SelectPlan& plan, const std::vector<SqlValue>& binds, ExecContext&)
{
    if (trancount_ > 0) throw SqlError(Msg::NotAllowedInTran, {"SELECT INTO"});
    const auto [schema, name] = locateTable(*this, TableName{plan.intoDatabase, plan.intoTable});
    if (findObject(db_.get(), schema, name)) throw SqlError(Msg::ObjectExists, {plan.intoTable});
    std::vector<ColumnDef> defs;
    std::string names, items;
    for (std::size_t i = 0; i < plan.columns.size(); ++i) {
        const OutputColumn& c = plan.columns[i];
        if (c.meta.hidden) continue;
        ColumnDef d;
        d.name = c.meta.name.empty() ? "col" + std::to_string(i + 1) : c.meta.name;
        d.type = c.type;
        d.identity = c.meta.identity;
        // The values of a timestamp column are copied as plain 8-byte binary, so the new column is
        // not one the server fills.
        if (d.type.base == BaseType::Timestamp) d.type = makeType(BaseType::VarBinary, d.type.nullable, 8);
        for (const ColumnDef& other : defs) {
            if (iequals(other.name, d.name)) throw SqlError(Msg::DuplicateColumn, {d.name, name});
        }
        names += (names.empty() ? "" : ", ") + quoteIdent(d.name);
        // The plan's select names its outputs c1, c2 and so on by position, hidden ones included.
        // With a hidden second column out of three, items is "c1, c3" while names lists the two
        // visible columns.
        items += (items.empty() ? "" : ", ") + std::string("c") + std::to_string(i + 1);
        defs.push_back(std::move(d));
    }
    StatementSavepoint sp(db_.get());
    createTable(db_.get(), name, defs, 'U', 0, schema);
    std::string sql = "INSERT INTO " + quoteIdent(schema) + "." + quoteIdent(name) + " (" + names + ") SELECT " + items + " FROM (" + plan.sql + ")";
    if (rowcount_ > 0) sql += " LIMIT " + std::to_string(rowcount_);
    run(sql, binds);
    // sqlite3_changes reports the latest insert, update or delete, so it is read before anything
    // else writes.
    lastRowcount_ = sqlite3_changes(db_.get());
    sp.commit();
}

void SessionImpl::createDatabaseStmt(ExecContext& ctx, std::size_t pos, std::size_t)
{
    const Token& t = ctx.toks[pos];
    if (t.kind != TokKind::Ident) throw SqlError(Msg::Syntax, {t.text});
    if (trancount_ > 0) throw SqlError(Msg::NotAllowedInTran, {"CREATE DATABASE"});
    std::string error;
    // An empty error after a refusal is taken to mean that the name is in use; otherwise error
    // holds the reason.
    if (!server_.createDatabase(t.text, error)) {
        if (error.empty()) throw SqlError(Msg::DatabaseExists, {t.text});
        throw SqlError(Msg::EngineFailure, {error});
    }
}

// The names of a list share one save point: in "drop table a, b", a stays if b cannot be dropped.
// Databases are handled first, by the server and outside the save point.
void SessionImpl::execDrop(const Statement& s, ExecContext& ctx)
{
    const auto& toks = ctx.toks;
    std::size_t pos = s.begin + 1;
    const Token& what = toks[pos++];
    if (what.is("database")) {
        const std::string name = toks[pos].text;
        if (name == dbName_ || iequals(name, "master")) throw SqlError(Msg::NotAllowedInTran, {"DROP DATABASE"});
        std::string error;
        if (!server_.dropDatabase(name, error)) throw SqlError(Msg::UnknownDatabase, {name});
        return;
    }
    StatementSavepoint sp(db_.get());
    while (pos < s.end) {
        if (what.is("index")) {
            std::size_t p = pos;
            std::string table = toks[p++].text;
            if (!toks[p].isOp(".")) throw SqlError(Msg::Syntax, {toks[p].text});
            const std::string index = toks[p + 1].text;
            pos = p + 2;
            auto info = findTable(db_.get(), "main", table);
            if (!info) throw SqlError(Msg::CannotDrop, {"index", table + "." + index});
            Stmt del(db_.get(), "DELETE FROM sysindexes WHERE id = ?1 AND name = ?2");
            del.bind(1, info->id).bind(2, index);
            del.step();
            // The catalog decides whether the index exists: if no row was deleted, the statement
            // fails before SQLite is asked to drop anything.
            if (sqlite3_changes(db_.get()) == 0) throw SqlError(Msg::CannotDrop, {"index", table + "." + index});
            mustExec(db_.get(), "DROP INDEX " + quoteIdent(sqliteIndexName(info->name, index)));
        } else {
            const TableName written = parseTableName(toks, pos);
            const char kind = what.is("table") ? 'U' : what.is("view") ? 'V' : (what.is("procedure") || what.is("proc")) ? 'P' : 0;
            if (!kind) throw SqlError(Msg::Syntax, {what.text});
            // Only a table name may point to another database; views and procedures are dropped
            // from "main".
            const auto [schema, name] = kind == 'U' ? locateTable(*this, written) : std::make_pair(std::string("main"), written.name);
            auto obj = findObject(db_.get(), schema, name);
            // The object's type must match the word used, so "drop view t" is refused when t is a
            // table.
            if (!obj || obj->second.empty() || obj->second[0] != kind) {
                throw SqlError(Msg::CannotDrop, {kind == 'U' ? "table" : kind == 'V' ? "view" : "procedure", written.name});
            }
            std::string real = name;
            {   // the look-up must be finished before the drop: SQLite refuses to
                // drop a table while a statement over the catalog is still active
                Stmt q(db_.get(), "SELECT name FROM " + quoteIdent(schema) + ".sysobjects WHERE id = ?1");
                q.bind(1, obj->first);
                if (q.step() == SQLITE_ROW) real = q.columnText(0);
            }
            if (kind == 'U') mustExec(db_.get(), "DROP TABLE " + quoteIdent(schema) + "." + quoteIdent(real));
            if (kind == 'V') mustExec(db_.get(), "DROP VIEW " + quoteIdent(real));
            // A procedure has no SQLite object, so for it this is the whole drop.
            dropObjectRows(db_.get(), obj->first, schema);
        }
        if (pos < s.end && toks[pos].isOp(",")) { ++pos; continue; }
        expectEnd(toks, pos, s.end);
    }
    sp.commit();
}

void SessionImpl::execAlter(const Statement& s, ExecContext& ctx)
{
    const auto& toks = ctx.toks;
    std::size_t pos = s.begin + 1;
    if (!toks[pos].is("table")) throw SqlError(Msg::Syntax, {toks[pos].text});
    ++pos;
    const std::string name = plainName(toks, pos);
    if (!toks[pos].is("add")) throw SqlError(Msg::Syntax, {toks[pos].text});
    ++pos;
    auto info = findTable(db_.get(), "main", name);
    if (!info || info->kind != 'U') throw SqlError(Msg::UnknownObject, {name});
    std::vector<IndexDef> constraints;
    const std::vector<ColumnDef> defs = parseColumnDefs(toks, pos, s.end, constraints);
    StatementSavepoint sp(db_.get());
    // New columns are numbered on from the last one: after colid 3 the first gets 4, the next 5.
    int colid = info->columns.empty() ? 1 : info->columns.back().colid + 1;
    for (const ColumnDef& d : defs) {
        // Existing rows hold null in a column added without a default, so a new column must allow
        // null; this applies even when a default is given.
        if (!d.type.nullable) throw SqlError(Msg::AlterNotNull, {d.name, info->name});
        if (info->column(d.name)) throw SqlError(Msg::DuplicateColumn, {d.name, info->name});
        mustExec(db_.get(), "ALTER TABLE " + quoteIdent(info->name) + " ADD COLUMN " + quoteIdent(d.name) + " " +
                                sqliteColumnType(d.type) + (d.defaultSql ? " DEFAULT " + *d.defaultSql : ""));
        addCatalogColumns(db_.get(), info->id, {d}, colid++);
    }
    // Read again so that createIndex can find the columns just added.
    info = findTable(db_.get(), "main", name);
    for (IndexDef& idx : constraints) {
        if (idx.name.empty()) idx.name = name + "_uk" + std::to_string(colid);
        createIndex(db_.get(), *info, idx);
    }
    sp.commit();
}

}  // namespace tdslite::engine
