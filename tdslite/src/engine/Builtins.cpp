// Built-in procedures.
//
// Commit service (two-phase commit). A DB-Library two-phase-commit layer
// (open_commit, start_xact, commit_xact, ...) calls these procedures by RPC
// or with exec; they keep the table sysxacts in master, written through a
// connection of their own so that a record survives whatever the caller's
// transaction does. Parameters may be passed by name or by position, as
// character data or typed. Every procedure returns status 0 on success; an
// unknown commit id gives message 8501 (severity 16) and status -1.
//
//   sp_start_xact @applname varchar(30), @xactname varchar(30), @sitecount int
//       records a new distributed transaction with status 'b' (begun);
//       result: one row, one int column "commid", the new commit id. Ids
//       are never reused: master's table tdsl_xact_counter keeps the last
//       one handed out.
//   sp_commit_xact @commid int       marks it committed (status 'c').
//   sp_abort_xact @commid int        marks it aborted (status 'a').
//       The decision is final: aborting a committed transaction, or
//       committing an aborted one, leaves it as it is and answers message
//       8502 (severity 16) and status -1.
//   sp_remove_xact @commid int [, @sitecount int = 1]
//       a site is done with it: the site count goes down by @sitecount and
//       the record is removed when the count reaches 0.
//   sp_stat_xact @commid int
//       result: one row, one char(1) column "status": 'b', 'c', 'a', or 'u'
//       (unknown) when no such transaction exists (status 0 then).
//   sp_scan_xact [@commid int = -1]
//       result: rows (commid int, applname varchar(30), xactname varchar(30),
//       sitecount int, status char(1), starttime datetime) of that
//       transaction, or of all when @commid is -1 or null.
//
// Plug-in support:
//   sp_Get1IndexQX @tabname  one row, one varchar(255) column "index_keys": the
//       columns of the table's first unique index as "a, b"; no row when the
//       table has none.
//   sp_GetTypeQX @tabname, @colname  one row, one smallint column "type": the
//       column's syscolumns type code; no row when there is no such column.
//
// Administration: sp_who [@loginame], sp_help [@objname].
#include "engine/Builtins.h"

#include <algorithm>

#include "engine/Catalog.h"
#include "engine/CatalogProcedures.h"
#include "engine/DateTime.h"
#include "engine/SessionImpl.h"

namespace tdslite::engine {
namespace {

constexpr std::int32_t kNameLength = 30;
constexpr std::int32_t kListLength = 255;
constexpr std::int32_t kUnknownStatus = -1;

Column col(std::string name, BaseType base, std::int32_t length = 0, bool nullable = false)
{
    return wireColumn(makeType(base, nullable, length), std::move(name));
}

Value text(std::string s)
{
    Value v;
    v.kind = Value::Kind::Bytes;
    v.bytes = s.empty() ? " " : std::move(s);
    return v;
}

Value integer(std::int64_t n)
{
    Value v;
    v.kind = Value::Kind::Integer;
    v.integer = n;
    return v;
}

std::string argText(const SqlValue& v) { return v.isNull() ? std::string() : v.bytes; }

// Strips an owner or database prefix: "dbo.t" and "db..t" name t.
std::string objectName(const SqlValue& v)
{
    std::string s = argText(v);
    const std::size_t dot = s.rfind('.');
    return dot == std::string::npos ? s : s.substr(dot + 1);
}

std::int32_t get1Index(BuiltinCall& call)
{
    auto info = findTable(call.session.connection(), "main", objectName(call.args[0]));
    std::vector<std::vector<Value>> rows;
    if (info && !info->key.empty()) {
        std::string list;
        for (const std::string& k : info->key) list += (list.empty() ? "" : ", ") + k;
        rows.push_back({text(list)});
    }
    call.session.emitResultSet(call.ctx, {col("index_keys", BaseType::VarChar, kListLength)}, rows);
    return info ? 0 : 1;
}

std::int32_t getType(BuiltinCall& call)
{
    auto info = findTable(call.session.connection(), "main", objectName(call.args[0]));
    std::vector<std::vector<Value>> rows;
    if (info) {
        if (const ColumnInfo* c = info->column(argText(call.args[1]))) {
            rows.push_back({integer(static_cast<std::int64_t>(catalogTypeCode(c->type)))});
        }
    }
    call.session.emitResultSet(call.ctx, {col("type", BaseType::SmallInt)}, rows);
    return 0;
}

std::int32_t who(BuiltinCall& call)
{
    const std::string only = argText(call.args[0]);
    std::vector<std::vector<Value>> rows;
    for (const SessionEntry& e : call.session.server().sessions()) {
        if (!only.empty() && e.login != only) continue;
        rows.push_back({integer(e.spid), text(e.spid == call.session.spid() ? "running" : "sleeping"), text(e.login),
                        text(e.host), text("0"), text(e.database), text(e.spid == call.session.spid() ? "SELECT" : "AWAITING COMMAND")});
    }
    call.session.emitResultSet(call.ctx,
                               {col("spid", BaseType::SmallInt), col("status", BaseType::Char, 12),
                                col("loginame", BaseType::VarChar, kNameLength), col("hostname", BaseType::VarChar, kNameLength),
                                col("blk", BaseType::Char, 5), col("dbname", BaseType::VarChar, kNameLength),
                                col("cmd", BaseType::Char, 16)},
                               rows);
    return 0;
}

std::string objectTypeName(const std::string& type)
{
    if (type == "U") return "user table";
    if (type == "V") return "view";
    if (type == "S") return "system table";
    if (type == "P") return "stored procedure";
    return "object";
}

std::int32_t help(BuiltinCall& call)
{
    sqlite3* db = call.session.connection();
    const std::string name = objectName(call.args[0]);
    const std::vector<Column> header{col("Name", BaseType::VarChar, kNameLength), col("Owner", BaseType::VarChar, kNameLength),
                                     col("Object_type", BaseType::VarChar, 22)};
    if (name.empty()) {
        std::vector<std::vector<Value>> rows;
        Stmt q(db, "SELECT name, type FROM sysobjects ORDER BY type, name");
        while (q.step() == SQLITE_ROW) rows.push_back({text(q.columnText(0)), text("dbo"), text(objectTypeName(q.columnText(1)))});
        call.session.emitResultSet(call.ctx, header, rows);
        return 0;
    }
    auto obj = findObject(db, "main", name);
    if (!obj) throw SqlError(Msg::UnknownObject, {name});
    call.session.emitResultSet(call.ctx, header, {{text(name), text("dbo"), text(objectTypeName(obj->second))}});
    auto info = findTable(db, "main", name);
    if (!info) return 0;
    std::vector<std::vector<Value>> rows;
    for (const ColumnInfo& c : info->columns) {
        const TypeFacts& f = typeFacts(c.type.base);
        rows.push_back({text(c.name), text(std::string(f.name)), integer(f.sized ? c.type.length : f.length),
                        integer(c.type.nullable ? 1 : 0)});
    }
    call.session.emitResultSet(call.ctx,
                               {col("Column_name", BaseType::VarChar, kNameLength), col("Type", BaseType::VarChar, kNameLength),
                                col("Length", BaseType::Int), col("Nulls", BaseType::Bit)},
                               rows);
    return 0;
}

// ---- commit service ----

SqliteDb masterConnection(BuiltinCall& call)
{
    std::string error;
    SqliteDb db = call.session.server().openDatabase("master", error);
    if (!db) throw SqlError(Msg::EngineFailure, {error});
    return db;
}

std::int32_t unknownXact(BuiltinCall& call, const SqlValue& id)
{
    Message m = makeMessage(Msg::UnknownXact, {id.isNull() ? "NULL" : std::to_string(id.integer)});
    m.procedure = call.ctx.procName;
    call.ctx.out.sink().message(m);
    return kUnknownStatus;
}

std::int32_t startXact(BuiltinCall& call)
{
    SqliteDb db = masterConnection(call);
    execSql(db.get(), "BEGIN IMMEDIATE");
    // Commit ids are never reused: the last id handed out lives in a counter
    // row that only grows (seeded from sysxacts for an older master).
    for (const char* sql : {"CREATE TABLE IF NOT EXISTS tdsl_xact_counter (lastid INTEGER NOT NULL)",
                            "INSERT INTO tdsl_xact_counter SELECT ifnull(max(commid), 0) FROM sysxacts "
                            "WHERE NOT EXISTS (SELECT 1 FROM tdsl_xact_counter)",
                            "UPDATE tdsl_xact_counter SET lastid = lastid + 1"}) {
        std::string error;
        if (execSql(db.get(), sql, &error) != SQLITE_OK) {
            execSql(db.get(), "ROLLBACK");
            throw SqlError(Msg::EngineFailure, {error});
        }
    }
    std::int64_t id = 0;
    {
        Stmt next(db.get(), "SELECT lastid FROM tdsl_xact_counter");
        next.step();
        id = next.columnInt(0);
    }
    Stmt ins(db.get(), "INSERT INTO sysxacts VALUES (?1, ?2, ?3, ?4, 'b', ?5)");
    ins.bind(1, id).bind(2, argText(call.args[0])).bind(3, argText(call.args[1]));
    ins.bind(4, call.args[2].isNull() ? 1 : call.args[2].integer).bind(5, canonicalText(currentTime()));
    const int rc = ins.step();
    execSql(db.get(), rc == SQLITE_DONE ? "COMMIT" : "ROLLBACK");
    if (rc != SQLITE_DONE) throw SqlError(Msg::EngineFailure, {sqlite3_errmsg(db.get())});
    call.session.emitResultSet(call.ctx, {col("commid", BaseType::Int)}, {{integer(id)}});
    return 0;
}

// Records the outcome of a transaction still begun (or already decided the same way).
std::int32_t setXactStatus(BuiltinCall& call, std::string_view status)
{
    SqliteDb db = masterConnection(call);
    Stmt upd(db.get(), "UPDATE sysxacts SET status = ?1 WHERE commid = ?2 AND status IN ('b', ?1)");
    upd.bind(1, status).bind(2, call.args[0].integer);
    upd.step();
    if (sqlite3_changes(db.get()) == 1) return 0;
    Stmt q(db.get(), "SELECT status FROM sysxacts WHERE commid = ?1");
    q.bind(1, call.args[0].integer);
    if (q.step() != SQLITE_ROW) return unknownXact(call, call.args[0]);
    const bool committed = q.columnText(0) == "c";
    Message m = makeMessage(Msg::XactDecided, {std::to_string(call.args[0].integer), committed ? "committed" : "aborted",
                                               committed ? "aborted" : "committed"});
    m.procedure = call.ctx.procName;
    call.ctx.out.sink().message(m);
    return kUnknownStatus;
}

std::int32_t commitXact(BuiltinCall& call) { return setXactStatus(call, "c"); }
std::int32_t abortXact(BuiltinCall& call) { return setXactStatus(call, "a"); }

std::int32_t removeXact(BuiltinCall& call)
{
    SqliteDb db = masterConnection(call);
    const std::int64_t n = call.args[1].isNull() ? 1 : call.args[1].integer;
    Stmt upd(db.get(), "UPDATE sysxacts SET sitecount = sitecount - ?1 WHERE commid = ?2");
    upd.bind(1, n).bind(2, call.args[0].integer);
    upd.step();
    if (sqlite3_changes(db.get()) != 1) return unknownXact(call, call.args[0]);
    Stmt del(db.get(), "DELETE FROM sysxacts WHERE commid = ?1 AND sitecount <= 0");
    del.bind(1, call.args[0].integer);
    del.step();
    return 0;
}

std::int32_t statXact(BuiltinCall& call)
{
    SqliteDb db = masterConnection(call);
    Stmt q(db.get(), "SELECT status FROM sysxacts WHERE commid = ?1");
    q.bind(1, call.args[0].integer);
    const std::string status = q.step() == SQLITE_ROW ? q.columnText(0) : "u";
    call.session.emitResultSet(call.ctx, {col("status", BaseType::Char, 1)}, {{text(status)}});
    return 0;
}

std::int32_t scanXact(BuiltinCall& call)
{
    SqliteDb db = masterConnection(call);
    const bool all = call.args[0].isNull() || call.args[0].integer == -1;
    Stmt q(db.get(), std::string("SELECT commid, applname, xactname, sitecount, status, starttime FROM sysxacts") +
                         (all ? "" : " WHERE commid = ?1") + " ORDER BY commid");
    if (!all) q.bind(1, call.args[0].integer);
    std::vector<std::vector<Value>> rows;
    while (q.step() == SQLITE_ROW) {
        Value start;
        if (auto t = parseCanonical(q.columnText(5))) {
            start.kind = Value::Kind::DateTime;
            start.dateTime = toWireDateTime(*t);
        }
        rows.push_back({integer(q.columnInt(0)), text(q.columnText(1)), text(q.columnText(2)), integer(q.columnInt(3)),
                        text(q.columnText(4)), start});
    }
    if (!all && rows.empty()) return unknownXact(call, call.args[0]);
    call.session.emitResultSet(call.ctx,
                               {col("commid", BaseType::Int), col("applname", BaseType::VarChar, kNameLength),
                                col("xactname", BaseType::VarChar, kNameLength), col("sitecount", BaseType::Int),
                                col("status", BaseType::Char, 1), col("starttime", BaseType::DateTime)},
                               rows);
    return 0;
}

constexpr BuiltinParam kTableParam{"@tabname", BaseType::VarChar, kListLength, true};
constexpr BuiltinParam kCommidParam{"@commid", BaseType::Int, 4, true};
constexpr BuiltinParam kNone{};

constexpr std::array kBuiltins{
    Builtin{"sp_Get1IndexQX", {kTableParam, kNone, kNone}, 1, get1Index},
    Builtin{"sp_GetTypeQX", {kTableParam, BuiltinParam{"@colname", BaseType::VarChar, kListLength, true}, kNone}, 2, getType},
    Builtin{"sp_who", {BuiltinParam{"@loginame", BaseType::VarChar, kNameLength, false}, kNone, kNone}, 1, who},
    Builtin{"sp_help", {BuiltinParam{"@objname", BaseType::VarChar, kListLength, false}, kNone, kNone}, 1, help},
    Builtin{"sp_start_xact",
            {BuiltinParam{"@applname", BaseType::VarChar, kNameLength, true},
             BuiltinParam{"@xactname", BaseType::VarChar, kNameLength, true},
             BuiltinParam{"@sitecount", BaseType::Int, 4, true}},
            3, startXact},
    Builtin{"sp_commit_xact", {kCommidParam, kNone, kNone}, 1, commitXact},
    Builtin{"sp_abort_xact", {kCommidParam, kNone, kNone}, 1, abortXact},
    Builtin{"sp_remove_xact", {kCommidParam, BuiltinParam{"@sitecount", BaseType::Int, 4, false}, kNone}, 2, removeXact},
    Builtin{"sp_stat_xact", {kCommidParam, kNone, kNone}, 1, statXact},
    Builtin{"sp_scan_xact", {BuiltinParam{"@commid", BaseType::Int, 4, false}, kNone, kNone}, 1, scanXact},
};

}  // namespace

const Builtin* findBuiltin(std::string_view name)
{
    for (std::span<const Builtin> table : {std::span<const Builtin>(kBuiltins), catalogProcedures()}) {
        for (const Builtin& b : table) {
            if (iequals(b.name, name)) return &b;
        }
    }
    return nullptr;
}

}  // namespace tdslite::engine
