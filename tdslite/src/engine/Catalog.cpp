// System tables: their definitions, the column-definition parser and the
// catalog reads and writes.
#include "engine/Catalog.h"

#include <algorithm>
#include <array>

#include "engine/DateTime.h"
#include "engine/Exact.h"
#include "engine/Messages.h"
#include "engine/Sqlite.h"

namespace tdslite::engine {
namespace {

constexpr std::int32_t kFirstUserObjectId = 1'000'000;
constexpr int kNullableStatus = 0x08;
constexpr int kIdentityStatus = 0x80;
constexpr int kUniqueIndexStatus = 0x02;

struct SystemTable {
    std::int32_t id;
    std::string_view name;
    std::string_view columns;
    bool masterOnly;
};

constexpr std::array kSystemTables{
    SystemTable{1, "sysobjects",
                "name varchar(30), id int, uid smallint, type char(2), userstat smallint, sysstat smallint, "
                "indexdel smallint, crdate datetime, deltrig int, instrig int, updtrig int, seltrig int",
                false},
    SystemTable{2, "sysindexes",
                "name varchar(30), id int, indid smallint, status smallint, keycnt smallint, keylist varchar(255)",
                false},
    SystemTable{3, "syscolumns",
                "id int, number smallint, colid smallint, status tinyint, type tinyint, length int, offset smallint, "
                "usertype smallint, cdefault int, domain int, name varchar(30), printfmt varchar(255) null, "
                "prec tinyint null, scale tinyint null",
                false},
    SystemTable{4, "systypes",
                "uid smallint, usertype smallint, variable bit, allownulls bit, type tinyint, length int, "
                "tdefault int, domain int, name varchar(30), printfmt varchar(255) null, prec tinyint null, "
                "scale tinyint null",
                false},
    SystemTable{6, "syscomments",
                "id int, number smallint, colid smallint, texttype smallint, language smallint, text text null", false},
    SystemTable{10, "sysusers",
                "suid smallint, uid smallint, gid smallint, name varchar(30), environ varchar(255) null", false},
    SystemTable{30, "sysdatabases",
                "name varchar(30), dbid smallint, suid smallint, mode smallint, status smallint, version smallint, "
                "crdate datetime, dumptrdate datetime null",
                true},
    SystemTable{31, "syslogins",
                "suid smallint, status smallint, accdate datetime, dbname varchar(30), name varchar(30), "
                "password varbinary(130) null, language varchar(30) null",
                true},
    SystemTable{32, "sysxacts",
                "commid int, applname varchar(30), xactname varchar(30), sitecount int, status char(1), "
                "starttime datetime",
                true},
};

// systypes rows for the nullable variants, which have no TypeFacts of their own.
struct ExtraType {
    std::int16_t userType;
    SybType code;
    std::int32_t length;
    std::string_view name;
};
constexpr std::array kExtraTypes{
    ExtraType{13, SybType::IntN, 4, "intn"},
    ExtraType{14, SybType::FloatN, 8, "floatn"},
    ExtraType{15, SybType::DateTimeN, 8, "datetimn"},
    ExtraType{17, SybType::MoneyN, 8, "moneyn"},
    ExtraType{18, SybType::VarChar, 30, "sysname"},
    ExtraType{24, SybType::Char, 255, "nchar"},
    ExtraType{25, SybType::VarChar, 255, "nvarchar"},
};

[[noreturn]] void syntaxNear(const Token& t)
{
    if (t.kind == TokKind::End) throw SqlError(Msg::Syntax, {"end of batch"});
    throw SqlError(t.kind == TokKind::Ident ? Msg::SyntaxKeyword : Msg::Syntax, {t.text});
}

std::string literalSql(const Token& t, const TypeInfo& type)
{
    SqlValue v;
    BaseType source = BaseType::VarChar;
    switch (t.kind) {
    case TokKind::String: v = SqlValue::ofText(t.text); break;
    case TokKind::Integer: v = SqlValue::ofInt(std::stoll(t.text)); source = BaseType::Int; break;
    case TokKind::Decimal: case TokKind::Money: v = SqlValue::ofText(t.text); break;
    case TokKind::Binary: v = SqlValue::ofBlob(t.text); source = BaseType::VarBinary; break;
    default:
        if (t.is("null")) return "NULL";
        syntaxNear(t);
    }
    const SqlValue c = convertValue(v, makeType(source), type, -1, true);
    switch (c.kind) {
    case SqlValue::Kind::Integer: return std::to_string(c.integer);
    case SqlValue::Kind::Real: return formatNumber(c, makeType(BaseType::Float));
    case SqlValue::Kind::Text: return quoteText(c.bytes);
    case SqlValue::Kind::Blob: {
        static constexpr char kHex[] = "0123456789ABCDEF";
        std::string s = "X'";
        for (unsigned char b : c.bytes) s += {kHex[b >> 4], kHex[b & 15]};
        return s + "'";
    }
    default: return "NULL";
    }
}

std::vector<std::string> parseNameList(const std::vector<Token>& toks, std::size_t& pos)
{
    std::vector<std::string> names;
    if (!toks[pos].isOp("(")) syntaxNear(toks[pos]);
    ++pos;
    while (true) {
        if (toks[pos].kind != TokKind::Ident) syntaxNear(toks[pos]);
        names.push_back(toks[pos++].text);
        if (toks[pos].is("asc") || toks[pos].is("desc")) ++pos;
        if (toks[pos].isOp(",")) { ++pos; continue; }
        if (toks[pos].isOp(")")) { ++pos; break; }
        syntaxNear(toks[pos]);
    }
    return names;
}

}  // namespace

const ColumnInfo* TableInfo::column(std::string_view columnName) const
{
    for (const ColumnInfo& c : columns) {
        if (c.name == columnName) return &c;
    }
    for (const ColumnInfo& c : columns) {
        if (iequals(c.name, columnName)) return &c;
    }
    return nullptr;
}

bool TableInfo::inKey(std::string_view columnName) const
{
    return std::any_of(key.begin(), key.end(), [&](const std::string& k) { return iequals(k, columnName); });
}

void mustExec(sqlite3* db, std::string_view sql)
{
    std::string err;
    const int rc = execSql(db, sql, &err);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) throw SqlError(Msg::LockWaitTimeout, {"SERVER", "0", "0", "0"});
    if (rc != SQLITE_OK) throw SqlError(Msg::EngineFailure, {err});
}

std::string sqliteColumnType(const TypeInfo& t)
{
    switch (typeFacts(t.base).storage) {
    case Storage::Integer: return "INTEGER";
    case Storage::Real: return "REAL";
    case Storage::Text: return t.base == BaseType::Text ? "TEXT" : "TEXT COLLATE RTRIM";
    case Storage::Blob: return "BLOB";
    }
    return "";
}

std::string sqliteIndexName(std::string_view table, std::string_view index)
{
    return std::string(table) + "." + std::string(index);
}

TypeInfo parseTypeName(const std::vector<Token>& toks, std::size_t& pos)
{
    const Token& t = toks[pos];
    if (t.kind != TokKind::Ident) syntaxNear(t);
    const TypeFacts* facts = findType(t.text);
    if (!facts) throw SqlError(Msg::UnknownType, {t.text});
    const bool sysname = iequals(t.text, "sysname");
    ++pos;
    if (iequals(t.text, "double") && toks[pos].is("precision")) ++pos;
    TypeInfo type = makeType(facts->base);
    if (sysname) type.length = 30;
    if (facts->sized && toks[pos].isOp("(")) {
        if (toks[pos + 1].kind != TokKind::Integer || !toks[pos + 2].isOp(")")) syntaxNear(toks[pos + 1]);
        type.length = std::max(1, std::stoi(toks[pos + 1].text));
        pos += 3;
    } else if (type.isDecimal() && toks[pos].isOp("(")) {  // numeric(p [, s])
        if (toks[pos + 1].kind != TokKind::Integer) syntaxNear(toks[pos + 1]);
        const int precision = std::stoi(toks[pos + 1].text.substr(0, 3));
        int scale = 0;
        pos += 2;
        if (toks[pos].isOp(",")) {
            if (toks[pos + 1].kind != TokKind::Integer) syntaxNear(toks[pos + 1]);
            scale = std::stoi(toks[pos + 1].text.substr(0, 3));
            pos += 2;
        }
        if (!toks[pos].isOp(")")) syntaxNear(toks[pos]);
        ++pos;
        if (precision < 1 || precision > kMaxPrecision || scale > precision) {
            throw SqlError(Msg::BadPrecision, {std::to_string(precision), std::to_string(scale)});
        }
        type = makeDecimal(type.base, precision, scale);
    } else if (toks[pos].isOp("(") && facts->base == BaseType::Float) {
        pos += 3;  // float(p)
    }
    return type;
}

std::vector<ColumnDef> parseColumnDefs(const std::vector<Token>& toks, std::size_t pos, std::size_t end,
                                       std::vector<IndexDef>& constraints)
{
    std::vector<ColumnDef> defs;
    while (pos < end) {
        std::string constraintName;
        if (toks[pos].is("constraint")) {
            constraintName = toks[pos + 1].text;
            pos += 2;
        }
        if (toks[pos].is("primary") || toks[pos].is("unique")) {
            IndexDef idx;
            idx.unique = true;
            idx.name = constraintName;
            if (toks[pos].is("primary")) {
                if (!toks[pos + 1].is("key")) syntaxNear(toks[pos + 1]);
                idx.clustered = true;
                pos += 2;
            } else {
                ++pos;
            }
            if (toks[pos].is("clustered")) { idx.clustered = true; ++pos; }
            if (toks[pos].is("nonclustered")) { idx.clustered = false; ++pos; }
            idx.columns = parseNameList(toks, pos);
            constraints.push_back(std::move(idx));
        } else {
            if (toks[pos].kind != TokKind::Ident) syntaxNear(toks[pos]);
            ColumnDef def;
            def.name = toks[pos++].text;
            if (iequals(def.name, "timestamp") && (toks[pos].isOp(",") || pos >= end || toks[pos].is("null") || toks[pos].is("not"))) {
                def.type = makeType(BaseType::Timestamp);
            } else {
                def.type = parseTypeName(toks, pos);
            }
            while (pos < end && !toks[pos].isOp(",")) {
                if (toks[pos].is("null")) { def.type.nullable = true; ++pos; }
                else if (toks[pos].is("not") && toks[pos + 1].is("null")) { def.type.nullable = false; pos += 2; }
                else if (toks[pos].is("default")) { def.defaultSql = literalSql(toks[pos + 1], def.type); pos += 2; }
                else if (toks[pos].is("primary") && toks[pos + 1].is("key")) { def.primaryKey = true; pos += 2; }
                else if (toks[pos].is("unique")) { def.unique = true; ++pos; }
                else if (toks[pos].is("identity")) { def.identity = true; ++pos; }
                else if (toks[pos].is("clustered") || toks[pos].is("nonclustered")) { ++pos; }
                else if (toks[pos].is("constraint")) { pos += 2; }
                else syntaxNear(toks[pos]);
            }
            if (def.identity && ((!def.type.isInteger() && !(def.type.isDecimal() && def.type.scale == 0)) || def.type.nullable)) {
                throw SqlError(Msg::BadIdentityType, {def.name});
            }
            if (def.primaryKey || def.unique) {
                IndexDef idx;
                idx.unique = true;
                idx.clustered = def.primaryKey;
                idx.columns = {def.name};
                constraints.push_back(std::move(idx));
            }
            for (const ColumnDef& other : defs) {
                if (iequals(other.name, def.name)) throw SqlError(Msg::DuplicateColumn, {def.name, ""});
            }
            defs.push_back(std::move(def));
        }
        if (pos < end && !toks[pos].isOp(",")) syntaxNear(toks[pos]);
        ++pos;
    }
    return defs;
}

void initDatabase(sqlite3* db, bool isMaster)
{
    const bool fresh = !findObject(db, "main", "sysobjects");
    std::vector<std::pair<const SystemTable*, std::vector<ColumnDef>>> tables;
    for (const SystemTable& st : kSystemTables) {
        if ((st.masterOnly && !isMaster) || (!fresh && findObject(db, "main", st.name))) continue;
        auto toks = tokenize(st.columns);
        std::vector<IndexDef> none;
        std::vector<ColumnDef> defs = parseColumnDefs(*toks, 0, toks->size() - 1, none);
        std::string sql = "CREATE TABLE " + quoteIdent(st.name) + " (";
        for (std::size_t i = 0; i < defs.size(); ++i) {
            sql += (i ? ", " : "") + quoteIdent(defs[i].name) + " " + sqliteColumnType(defs[i].type);
        }
        mustExec(db, sql + ")");
        tables.emplace_back(&st, std::move(defs));
    }
    if (fresh) {
        mustExec(db, "CREATE INDEX \"sysobjects.ncsysobjects\" ON sysobjects(name); "
                     "CREATE INDEX \"syscolumns.csyscolumns\" ON syscolumns(id, colid)");
    }
    for (const auto& [st, defs] : tables) {
        addObjectRow(db, st->id, st->name, 'S');
        addCatalogColumns(db, st->id, defs, 1);
        if (st->name == "sysusers") {
            mustExec(db, "INSERT INTO sysusers VALUES (1, 1, 0, 'dbo', NULL), (-2, 0, 0, 'public', NULL)");
        }
    }
    if (!fresh) return;
    Stmt ins(db, "INSERT INTO systypes VALUES (1, ?1, ?2, ?3, ?4, ?5, 0, 0, ?6, NULL, NULL, NULL)");
    auto addType = [&](std::int16_t userType, bool variable, bool allowNulls, SybType code, std::int32_t length,
                       std::string_view name) {
        sqlite3_reset(ins.get());
        ins.bind(1, userType).bind(2, variable ? 1 : 0).bind(3, allowNulls ? 1 : 0);
        ins.bind(4, static_cast<std::int64_t>(code)).bind(5, length).bind(6, name);
        ins.step();
    };
    for (const TypeFacts& f : allTypes()) {
        addType(f.userType, f.sized, f.base == BaseType::Text || f.base == BaseType::Image, f.fixedCode, f.length, f.name);
    }
    for (const ExtraType& e : kExtraTypes) addType(e.userType, e.code == SybType::VarChar, true, e.code, e.length, e.name);
}

std::optional<std::pair<std::int32_t, std::string>> findObject(sqlite3* db, std::string_view schema,
                                                               std::string_view name)
{
    const std::string table = quoteIdent(schema) + ".sysobjects";
    for (const char* cmp : {"name = ?1", "name = ?1 COLLATE NOCASE"}) {
        Stmt q(db, "SELECT id, type FROM " + table + " WHERE " + cmp + " ORDER BY id LIMIT 1");
        if (!q.valid()) return std::nullopt;
        q.bind(1, name);
        if (q.step() == SQLITE_ROW) return std::make_pair(static_cast<std::int32_t>(q.columnInt(0)), q.columnText(1));
    }
    return std::nullopt;
}

std::optional<TableInfo> findTable(sqlite3* db, std::string_view schema, std::string_view name)
{
    auto obj = findObject(db, schema, name);
    if (!obj || obj->second.empty() || (obj->second[0] != 'U' && obj->second[0] != 'V' && obj->second[0] != 'S')) {
        return std::nullopt;
    }
    TableInfo info;
    info.id = obj->first;
    info.kind = obj->second[0];
    info.schema = std::string(schema);
    {
        Stmt q(db, "SELECT name FROM " + quoteIdent(schema) + ".sysobjects WHERE id = ?1");
        q.bind(1, info.id);
        if (q.step() == SQLITE_ROW) info.name = q.columnText(0);
    }
    Stmt cols(db, "SELECT name, colid, status, usertype, length, prec, scale FROM " + quoteIdent(schema) +
                      ".syscolumns WHERE id = ?1 ORDER BY colid");
    cols.bind(1, info.id);
    while (cols.step() == SQLITE_ROW) {
        ColumnInfo c;
        c.name = cols.columnText(0);
        c.colid = static_cast<std::int32_t>(cols.columnInt(1));
        const TypeFacts* f = findTypeByUserType(static_cast<std::int32_t>(cols.columnInt(3)));
        c.type = makeType(f ? f->base : BaseType::VarChar, (cols.columnInt(2) & kNullableStatus) != 0,
                          static_cast<std::int32_t>(cols.columnInt(4)));
        if (c.type.isDecimal()) {
            c.type = makeDecimal(c.type.base, static_cast<int>(cols.columnInt(5)), static_cast<int>(cols.columnInt(6)),
                                 c.type.nullable);
        }
        c.identity = (cols.columnInt(2) & kIdentityStatus) != 0;
        if (c.identity) info.identityColumn = static_cast<int>(info.columns.size());
        if (c.type.base == BaseType::Timestamp) info.timestampColumn = static_cast<int>(info.columns.size());
        info.columns.push_back(std::move(c));
    }
    Stmt idx(db, "SELECT keylist FROM " + quoteIdent(schema) +
                     ".sysindexes WHERE id = ?1 AND (status & 2) <> 0 ORDER BY indid LIMIT 1");
    idx.bind(1, info.id);
    if (idx.step() == SQLITE_ROW) {
        std::string list = idx.columnText(0);
        std::size_t start = 0;
        while (start <= list.size()) {
            const std::size_t comma = list.find(',', start);
            const std::string part = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (!part.empty()) info.key.push_back(part);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    return info;
}

std::int32_t nextObjectId(sqlite3* db, std::string_view schema)
{
    Stmt q(db, "SELECT max(id) FROM " + quoteIdent(schema) + ".sysobjects");
    std::int64_t next = kFirstUserObjectId;
    if (q.step() == SQLITE_ROW && !q.columnIsNull(0)) next = std::max<std::int64_t>(next, q.columnInt(0) + 1);
    return static_cast<std::int32_t>(next);
}

void addObjectRow(sqlite3* db, std::int32_t id, std::string_view name, char kind, std::string_view schema)
{
    Stmt ins(db, "INSERT INTO " + quoteIdent(schema) + ".sysobjects VALUES (?1, ?2, 1, ?3, 0, 0, 0, ?4, 0, 0, 0, 0)");
    ins.bind(1, name).bind(2, id).bind(3, std::string(1, kind)).bind(4, canonicalText(currentTime()));
    if (ins.step() != SQLITE_DONE) throw SqlError(Msg::EngineFailure, {sqlite3_errmsg(db)});
}

void addCatalogColumns(sqlite3* db, std::int32_t id, const std::vector<ColumnDef>& defs, int firstColid,
                       std::string_view schema)
{
    Stmt ins(db, "INSERT INTO " + quoteIdent(schema) + ".syscolumns VALUES (?1, 0, ?2, ?3, ?4, ?5, 0, ?6, 0, 0, ?7, NULL, ?8, ?9)");
    int colid = firstColid;
    for (const ColumnDef& d : defs) {
        sqlite3_reset(ins.get());
        const TypeFacts& f = typeFacts(d.type.base);
        ins.bind(1, id).bind(2, colid++).bind(3, (d.type.nullable ? kNullableStatus : 0) | (d.identity ? kIdentityStatus : 0));
        ins.bind(4, static_cast<std::int64_t>(catalogTypeCode(d.type)));
        ins.bind(5, f.sized || d.type.isDecimal() ? d.type.length : f.length).bind(6, f.userType).bind(7, d.name);
        if (d.type.isDecimal()) ins.bind(8, d.type.precision).bind(9, d.type.scale);
        else ins.bindNull(8).bindNull(9);
        if (ins.step() != SQLITE_DONE) throw SqlError(Msg::EngineFailure, {sqlite3_errmsg(db)});
    }
}

std::int32_t createTable(sqlite3* db, std::string_view name, const std::vector<ColumnDef>& defs, char kind,
                         std::int32_t id, std::string_view schema)
{
    std::string sql = "CREATE TABLE " + quoteIdent(schema) + "." + quoteIdent(name) + " (";
    for (std::size_t i = 0; i < defs.size(); ++i) {
        const ColumnDef& d = defs[i];
        sql += (i ? ", " : "") + quoteIdent(d.name) + " " + sqliteColumnType(d.type);
        // The identity column is SQLite's row id: inserts without it number
        // the rows, and a number once given out is never given again.
        if (d.identity) sql += " PRIMARY KEY AUTOINCREMENT";
        else if (!d.type.nullable && d.type.base != BaseType::Timestamp) sql += " NOT NULL";
        if (d.defaultSql) sql += " DEFAULT " + *d.defaultSql;
    }
    mustExec(db, sql + ")");
    if (id == 0) id = nextObjectId(db, schema);
    addObjectRow(db, id, name, kind, schema);
    addCatalogColumns(db, id, defs, 1, schema);
    return id;
}

void createIndex(sqlite3* db, const TableInfo& table, const IndexDef& index)
{
    std::string cols, list;
    for (std::size_t i = 0; i < index.columns.size(); ++i) {
        const ColumnInfo* c = table.column(index.columns[i]);
        if (!c) throw SqlError(Msg::InvalidColumn, {index.columns[i]});
        cols += (i ? ", " : "") + quoteIdent(c->name);
        list += (i ? "," : "") + c->name;
    }
    const std::string schema = quoteIdent(table.schema) + ".";
    {
        Stmt q(db, "SELECT 1 FROM " + schema + "sysindexes WHERE id = ?1 AND name = ?2");
        q.bind(1, table.id).bind(2, index.name);
        if (q.step() == SQLITE_ROW) throw SqlError(Msg::IndexExists, {table.name, index.name});
    }
    std::string err;
    const std::string sql = std::string("CREATE ") + (index.unique ? "UNIQUE " : "") + "INDEX " +
                            schema + quoteIdent(sqliteIndexName(table.name, index.name)) + " ON " + quoteIdent(table.name) +
                            " (" + cols + ")";
    if (execSql(db, sql, &err) != SQLITE_OK) {
        if (err.find("UNIQUE") != std::string::npos) throw SqlError(Msg::DuplicateKey, {table.name, index.name});
        throw SqlError(Msg::EngineFailure, {err});
    }
    Stmt next(db, "SELECT max(indid) FROM " + schema + "sysindexes WHERE id = ?1");
    next.bind(1, table.id);
    std::int64_t indid = 2;
    if (next.step() == SQLITE_ROW && !next.columnIsNull(0)) indid = std::max<std::int64_t>(2, next.columnInt(0) + 1);
    if (index.clustered) indid = 1;
    Stmt ins(db, "INSERT INTO " + schema + "sysindexes VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    ins.bind(1, index.name).bind(2, table.id).bind(3, indid).bind(4, index.unique ? kUniqueIndexStatus : 0);
    ins.bind(5, static_cast<std::int64_t>(index.columns.size())).bind(6, list);
    if (ins.step() != SQLITE_DONE) throw SqlError(Msg::EngineFailure, {sqlite3_errmsg(db)});
}

void dropObjectRows(sqlite3* db, std::int32_t id, std::string_view schema)
{
    for (const char* table : {"sysobjects", "syscolumns", "sysindexes", "syscomments"}) {
        Stmt del(db, "DELETE FROM " + quoteIdent(schema) + "." + table + " WHERE id = ?1");
        del.bind(1, id);
        del.step();
    }
}

}  // namespace tdslite::engine
