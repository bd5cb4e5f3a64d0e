// The catalog procedures that JDBC, ODBC and Client-Library programs read
// (sp_tables, sp_columns, sp_pkeys, sp_statistics, sp_datatype_info,
// sp_stored_procedures, sp_sproc_columns, sp_helpindex): Sybase's result
// columns in Sybase's order, names matched as LIKE patterns.
#include "engine/CatalogProcedures.h"

#include <array>
#include <optional>

#include "engine/Catalog.h"
#include "engine/SessionImpl.h"

namespace tdslite::engine {
namespace {

constexpr std::int32_t kNameLength = 32;
constexpr std::int32_t kRemarksLength = 254;
constexpr std::int32_t kLobPrecision = 2147483647;
constexpr std::int16_t kDecimalRadix = 10;
constexpr std::int16_t kOdbcDateTimeCode = 9;   // sql_data_type of datetime types
constexpr std::int16_t kOdbcDateTimeSub = 3;    // ... and their sql_datetime_sub
constexpr std::int16_t kIndexOther = 3;         // sp_statistics type: an index other than clustered/hashed
constexpr std::int16_t kIndexClustered = 1;
constexpr std::int16_t kProcedureReturnsResult = 2;  // sp_stored_procedures procedure_type
constexpr std::int16_t kParamInput = 1;              // sp_sproc_columns column_type
constexpr std::int16_t kParamInOut = 2;
constexpr std::int16_t kParamReturnValue = 5;

// How ODBC describes a type: its SQL type code, precision (0: the column's
// length), radix for numbers, whether a literal needs quotes, and the
// literal's parameters in a type declaration.
struct OdbcType {
    BaseType base;
    std::int16_t dataType;
    std::int32_t precision;
    std::int16_t radix;
    std::string_view quote;
    std::string_view createParams;
    bool isSearchableLike;
};

constexpr std::array kOdbcTypes{
    OdbcType{BaseType::Char, 1, 0, 0, "'", "length", true},
    OdbcType{BaseType::VarChar, 12, 0, 0, "'", "max length", true},
    OdbcType{BaseType::Binary, -2, 0, 0, "0x", "length", false},
    OdbcType{BaseType::VarBinary, -3, 0, 0, "0x", "max length", false},
    OdbcType{BaseType::TinyInt, -6, 3, kDecimalRadix, "", "", false},
    OdbcType{BaseType::Bit, -7, 1, 0, "", "", false},
    OdbcType{BaseType::SmallInt, 5, 5, kDecimalRadix, "", "", false},
    OdbcType{BaseType::Int, 4, 10, kDecimalRadix, "", "", false},
    OdbcType{BaseType::Real, 7, 7, kDecimalRadix, "", "", false},
    OdbcType{BaseType::Float, 6, 15, kDecimalRadix, "", "", false},
    OdbcType{BaseType::Money, 3, 19, kDecimalRadix, "$", "", false},
    OdbcType{BaseType::SmallMoney, 3, 10, kDecimalRadix, "$", "", false},
    OdbcType{BaseType::DateTime, 11, 23, 0, "'", "", true},
    OdbcType{BaseType::SmallDateTime, 11, 16, 0, "'", "", true},
    OdbcType{BaseType::Text, -1, kLobPrecision, 0, "'", "", true},
    OdbcType{BaseType::Image, -4, kLobPrecision, 0, "0x", "", false},
    OdbcType{BaseType::Timestamp, -3, 8, 0, "0x", "", false},
    OdbcType{BaseType::Numeric, 2, 0, kDecimalRadix, "", "precision,scale", false},
    OdbcType{BaseType::Decimal, 3, 0, kDecimalRadix, "", "precision,scale", false},
};

const OdbcType& odbcType(BaseType base)
{
    for (const OdbcType& t : kOdbcTypes) {
        if (t.base == base) return t;
    }
    return kOdbcTypes.front();
}

Column col(std::string name, BaseType base, std::int32_t length = 0, bool nullable = false)
{
    return wireColumn(makeType(base, nullable, length), std::move(name));
}
Column name(std::string n) { return col(std::move(n), BaseType::VarChar, kNameLength, true); }
Column small(std::string n) { return col(std::move(n), BaseType::SmallInt, 0, true); }
Column number(std::string n) { return col(std::move(n), BaseType::Int, 0, true); }

Value text(std::string_view s)
{
    Value v;
    v.kind = Value::Kind::Bytes;
    v.bytes = s;
    return v;
}
Value integer(std::int64_t n)
{
    Value v;
    v.kind = Value::Kind::Integer;
    v.integer = n;
    return v;
}
Value null() { return {}; }
Value optionalInt(std::int64_t n, bool present) { return present ? integer(n) : null(); }

std::string argText(const SqlValue& v) { return v.isNull() ? std::string() : v.bytes; }

// A name argument as a LIKE pattern: all names when it is absent; the last
// part of "owner.name".
std::string pattern(const SqlValue& v)
{
    std::string s = argText(v);
    const std::size_t dot = s.rfind('.');
    if (dot != std::string::npos) s = s.substr(dot + 1);
    return s.empty() ? "%" : s;
}

// The qualifier argument names the current database, or is absent.
bool currentQualifier(BuiltinCall& call, const SqlValue& v)
{
    return v.isNull() || argText(v).empty() || argText(v) == "%" || iequals(argText(v), call.session.database());
}

// Precision and length of a column as ODBC reports them.
std::int32_t odbcPrecision(const TypeInfo& t)
{
    if (t.isDecimal()) return t.precision;
    const std::int32_t fixed = odbcType(t.base).precision;
    return fixed != 0 ? fixed : t.length;
}
std::int32_t odbcLength(const TypeInfo& t)
{
    if (t.isDecimal()) return t.precision + 2;
    if (t.isLob()) return kLobPrecision;
    if (t.base == BaseType::DateTime || t.base == BaseType::SmallDateTime) return 16;
    if (t.isMoney()) return odbcType(t.base).precision + 2;
    return typeFacts(t.base).sized ? t.length : typeFacts(t.base).length;
}
std::optional<std::int16_t> odbcScale(const TypeInfo& t)
{
    if (t.isDecimal()) return t.scale;
    if (t.isMoney()) return 4;
    if (t.isInteger()) return 0;
    if (t.base == BaseType::DateTime) return 3;
    if (t.base == BaseType::SmallDateTime) return 0;
    return std::nullopt;
}
std::string typeName(const TypeInfo& t, bool identity)
{
    return std::string(typeFacts(t.base).name) + (identity ? " identity" : "");
}

// The columns that describe one typed column or parameter, from data_type to
// is_nullable, shared by sp_columns and sp_sproc_columns.
void describeType(std::vector<Value>& row, const TypeInfo& t, bool identity, std::int32_t ordinal)
{
    const OdbcType& o = odbcType(t.base);
    const std::optional<std::int16_t> scale = odbcScale(t);
    const bool isDate = t.isDate();
    const bool octets = t.isString() || t.isBinary();
    row.insert(row.end(), {integer(o.dataType), text(typeName(t, identity)), integer(odbcPrecision(t)), integer(odbcLength(t)),
                           optionalInt(scale.value_or(0), scale.has_value()), optionalInt(o.radix, o.radix != 0),
                           integer(t.nullable ? 1 : 0), null(), null(), integer(isDate ? kOdbcDateTimeCode : o.dataType),
                           optionalInt(kOdbcDateTimeSub, isDate), optionalInt(odbcLength(t), octets), integer(ordinal),
                           text(t.nullable ? "YES" : "NO")});
}
void describeTypeColumns(std::vector<Column>& columns)
{
    columns.insert(columns.end(), {small("data_type"), name("type_name"), number("precision"), number("length"), small("scale"),
                                   small("radix"), small("nullable"), col("remarks", BaseType::VarChar, kRemarksLength, true),
                                   col("column_def", BaseType::VarChar, kRemarksLength, true), small("sql_data_type"),
                                   small("sql_datetime_sub"), number("char_octet_length"), number("ordinal_position"),
                                   col("is_nullable", BaseType::VarChar, 3, true)});
}

// Objects of the given sysobjects types whose names match pattern, by name.
std::vector<std::pair<std::string, std::string>> objects(BuiltinCall& call, const std::string& like, std::string_view types)
{
    std::vector<std::pair<std::string, std::string>> out;
    Stmt q(call.session.connection(), "SELECT name, rtrim(type) FROM sysobjects WHERE name LIKE ?1 AND instr(?2, rtrim(type)) > 0 "
                                      "ORDER BY type, name");
    q.bind(1, like).bind(2, types);
    while (q.step() == SQLITE_ROW) out.emplace_back(q.columnText(0), q.columnText(1));
    return out;
}

std::string_view tableType(const std::string& type) { return type == "S" ? "SYSTEM TABLE" : type == "V" ? "VIEW" : "TABLE"; }

// sysobjects types named by sp_tables' @table_type: "'TABLE','VIEW'".
std::string typesWanted(const SqlValue& v)
{
    if (v.isNull() || argText(v).empty()) return "USV";
    std::string types;
    std::string list = argText(v);
    std::size_t pos = 0;
    while (pos <= list.size()) {
        const std::size_t comma = std::min(list.find(',', pos), list.size());
        std::string item = list.substr(pos, comma - pos);
        std::erase_if(item, [](char c) { return c == '\'' || c == '"' || c == ' '; });
        if (iequals(item, "TABLE")) types += 'U';
        else if (iequals(item, "SYSTEMTABLE")) types += 'S';
        else if (iequals(item, "VIEW")) types += 'V';
        pos = comma + 1;
    }
    return types;
}

std::int32_t tables(BuiltinCall& call)
{
    std::vector<std::vector<Value>> rows;
    if (currentQualifier(call, call.args[2])) {
        for (const auto& [object, type] : objects(call, pattern(call.args[0]), typesWanted(call.args[3]))) {
            rows.push_back({text(call.session.database()), text("dbo"), text(object), text(tableType(type)), null()});
        }
    }
    call.session.emitResultSet(call.ctx, {name("table_qualifier"), name("table_owner"), name("table_name"), name("table_type"),
                                          col("remarks", BaseType::VarChar, kRemarksLength, true)},
                               rows);
    return 0;
}

std::int32_t columns(BuiltinCall& call)
{
    std::vector<std::vector<Value>> rows;
    if (currentQualifier(call, call.args[2])) {
        Stmt like(call.session.connection(), "SELECT ?1 LIKE ?2");
        for (const auto& object : objects(call, pattern(call.args[0]), "USV")) {
            auto info = findTable(call.session.connection(), "main", object.first);
            if (!info) continue;
            for (const ColumnInfo& c : info->columns) {
                sqlite3_reset(like.get());
                like.bind(1, c.name).bind(2, pattern(call.args[3]));
                if (like.step() != SQLITE_ROW || like.columnInt(0) == 0) continue;
                std::vector<Value> row{text(call.session.database()), text("dbo"), text(info->name), text(c.name)};
                describeType(row, c.type, c.identity, c.colid);
                rows.push_back(std::move(row));
            }
        }
    }
    std::vector<Column> format{name("table_qualifier"), name("table_owner"), name("table_name"), name("column_name")};
    describeTypeColumns(format);
    call.session.emitResultSet(call.ctx, format, rows);
    return 0;
}

// A table's indexes from sysindexes: name, status and key columns.
struct IndexRow {
    std::string name;
    bool unique = false;
    bool clustered = false;
    std::vector<std::string> keys;
};

constexpr int kUniqueIndexStatus = 0x02;
constexpr int kClusteredIndid = 1;

std::vector<IndexRow> indexes(BuiltinCall& call, const TableInfo& table)
{
    std::vector<IndexRow> out;
    Stmt q(call.session.connection(), "SELECT name, status, keylist, indid FROM sysindexes WHERE id = ?1 AND indid > 0 ORDER BY indid");
    q.bind(1, table.id);
    while (q.step() == SQLITE_ROW) {
        IndexRow r{q.columnText(0), (q.columnInt(1) & kUniqueIndexStatus) != 0, q.columnInt(3) == kClusteredIndid, {}};
        const std::string list = q.columnText(2);
        std::size_t pos = 0;
        while (pos < list.size()) {
            const std::size_t comma = std::min(list.find(',', pos), list.size());
            std::string key = list.substr(pos, comma - pos);
            std::erase_if(key, [](char c) { return c == ' '; });
            if (!key.empty()) r.keys.push_back(key);
            pos = comma + 1;
        }
        out.push_back(std::move(r));
    }
    return out;
}

std::optional<TableInfo> namedTable(BuiltinCall& call, const SqlValue& table, const SqlValue& qualifier)
{
    if (!currentQualifier(call, qualifier)) return std::nullopt;
    return findTable(call.session.connection(), "main", pattern(table));
}

std::int32_t pkeys(BuiltinCall& call)
{
    std::vector<std::vector<Value>> rows;
    if (auto info = namedTable(call, call.args[0], call.args[2])) {
        for (const IndexRow& index : indexes(call, *info)) {
            if (!index.unique) continue;
            for (std::size_t i = 0; i < index.keys.size(); ++i) {
                rows.push_back({text(call.session.database()), text("dbo"), text(info->name), text(index.keys[i]),
                                integer(static_cast<std::int64_t>(i + 1)), text(index.name)});
            }
            break;  // the first unique index is the table's key
        }
    }
    call.session.emitResultSet(call.ctx, {name("table_qualifier"), name("table_owner"), name("table_name"), name("column_name"),
                                          small("key_seq"), name("pk_name")},
                               rows);
    return 0;
}

std::int32_t statistics(BuiltinCall& call)
{
    std::vector<std::vector<Value>> rows;
    const bool uniqueOnly = !call.args[4].isNull() && argText(call.args[4]) == "Y";
    if (auto info = namedTable(call, call.args[0], call.args[2])) {
        const std::string wanted = pattern(call.args[3]);
        for (const IndexRow& index : indexes(call, *info)) {
            if ((uniqueOnly && !index.unique) || (wanted != "%" && !iequals(wanted, index.name))) continue;
            for (std::size_t i = 0; i < index.keys.size(); ++i) {
                rows.push_back({text(call.session.database()), text("dbo"), text(info->name), integer(index.unique ? 0 : 1),
                                text(info->name), text(index.name), integer(index.clustered ? kIndexClustered : kIndexOther),
                                integer(static_cast<std::int64_t>(i + 1)), text(index.keys[i]), text("A"), null(), null()});
            }
        }
    }
    call.session.emitResultSet(call.ctx,
                               {name("table_qualifier"), name("table_owner"), name("table_name"), small("non_unique"),
                                name("index_qualifier"), name("index_name"), small("type"), small("seq_in_index"),
                                name("column_name"), col("collation", BaseType::Char, 1, true), number("cardinality"),
                                number("pages")},
                               rows);
    return 0;
}

std::int32_t helpindex(BuiltinCall& call)
{
    auto info = findTable(call.session.connection(), "main", pattern(call.args[0]));
    if (!info) throw SqlError(Msg::UnknownObject, {argText(call.args[0])});
    std::vector<std::vector<Value>> rows;
    for (const IndexRow& index : indexes(call, *info)) {
        std::string keys, description = index.clustered ? "clustered" : "nonclustered";
        for (const std::string& k : index.keys) keys += (keys.empty() ? "" : ", ") + k;
        if (index.unique) description += ", unique";
        rows.push_back({text(index.name), text(keys), text(description)});
    }
    call.session.emitResultSet(call.ctx,
                               {col("index_name", BaseType::VarChar, 30), col("index_keys", BaseType::VarChar, 255),
                                col("index_description", BaseType::VarChar, 68)},
                               rows);
    return 0;
}

std::int32_t datatypeInfo(BuiltinCall& call)
{
    std::vector<std::vector<Value>> rows;
    for (const OdbcType& o : kOdbcTypes) {
        if (!call.args[0].isNull() && call.args[0].integer != o.dataType) continue;
        const TypeFacts& f = typeFacts(o.base);
        const TypeInfo t = o.base == BaseType::Numeric || o.base == BaseType::Decimal ? makeDecimal(o.base, 38, 0)
                                                                                        : makeType(o.base, true, f.sized ? 255 : 0);
        const std::optional<std::int16_t> scale = odbcScale(t);
        const bool quoted = o.quote == "'";
        const bool isDate = t.isDate();
        rows.push_back({text(f.name), integer(o.dataType), integer(odbcPrecision(t)),
                        o.quote.empty() ? null() : text(o.quote), quoted ? text(o.quote) : null(),
                        o.createParams.empty() ? null() : text(o.createParams), integer(1), integer(t.isString() ? 1 : 0),
                        integer(o.isSearchableLike ? 3 : 2), t.isNumeric() ? integer(t.base == BaseType::TinyInt ? 1 : 0) : null(),
                        integer(t.isMoney() ? 1 : 0), t.isNumeric() ? integer(0) : null(), text(f.name),
                        optionalInt(scale.value_or(0), scale.has_value()),
                        optionalInt(t.isDecimal() ? 38 : scale.value_or(0), scale.has_value()),
                        integer(isDate ? kOdbcDateTimeCode : o.dataType), optionalInt(kOdbcDateTimeSub, isDate),
                        optionalInt(o.radix, o.radix != 0), null()});
    }
    call.session.emitResultSet(call.ctx,
                               {name("type_name"), small("data_type"), number("precision"), name("literal_prefix"),
                                name("literal_suffix"), name("create_params"), small("nullable"), small("case_sensitive"),
                                small("searchable"), small("unsigned_attribute"), small("money"), small("auto_increment"),
                                name("local_type_name"), small("minimum_scale"), small("maximum_scale"), small("sql_data_type"),
                                small("sql_datetime_sub"), number("num_prec_radix"), small("interval_precision")},
                               rows);
    return 0;
}

std::int32_t storedProcedures(BuiltinCall& call)
{
    std::vector<std::vector<Value>> rows;
    if (currentQualifier(call, call.args[2])) {
        for (const auto& object : objects(call, pattern(call.args[0]), "P")) {
            const std::vector<ProcedureParameter> params = call.session.procedureParameters(object.first);
            const auto outputs = std::count_if(params.begin(), params.end(), [](const ProcedureParameter& p) { return p.output; });
            rows.push_back({text(call.session.database()), text("dbo"), text(object.first),
                            integer(static_cast<std::int64_t>(params.size())), integer(outputs), integer(-1), null(),
                            integer(kProcedureReturnsResult)});
        }
    }
    call.session.emitResultSet(call.ctx,
                               {name("procedure_qualifier"), name("procedure_owner"), name("procedure_name"),
                                number("num_input_params"), number("num_output_params"), number("num_result_sets"),
                                col("remarks", BaseType::VarChar, kRemarksLength, true), small("procedure_type")},
                               rows);
    return 0;
}

std::int32_t sprocColumns(BuiltinCall& call)
{
    std::vector<std::vector<Value>> rows;
    if (currentQualifier(call, call.args[2])) {
        Stmt like(call.session.connection(), "SELECT ?1 LIKE ?2");
        const auto matches = [&](const std::string& column) {
            sqlite3_reset(like.get());
            like.bind(1, column).bind(2, pattern(call.args[3]));
            return like.step() == SQLITE_ROW && like.columnInt(0) != 0;
        };
        for (const auto& object : objects(call, pattern(call.args[0]), "P")) {
            const auto head = [&](std::string_view column) {
                return std::vector<Value>{text(call.session.database()), text("dbo"), text(object.first), text(column)};
            };
            if (matches("RETURN_VALUE")) {
                std::vector<Value> row = head("RETURN_VALUE");
                row.push_back(integer(kParamReturnValue));
                describeType(row, makeType(BaseType::Int), false, 0);
                rows.push_back(std::move(row));
            }
            std::int32_t ordinal = 0;
            for (const ProcedureParameter& p : call.session.procedureParameters(object.first)) {
                ++ordinal;
                if (!matches(p.name)) continue;
                std::vector<Value> row = head(p.name);
                row.push_back(integer(p.output ? kParamInOut : kParamInput));
                describeType(row, p.type, false, ordinal);
                rows.push_back(std::move(row));
            }
        }
    }
    std::vector<Column> format{name("procedure_qualifier"), name("procedure_owner"), name("procedure_name"),
                               name("column_name"), small("column_type")};
    describeTypeColumns(format);
    call.session.emitResultSet(call.ctx, format, rows);
    return 0;
}

constexpr BuiltinParam param(std::string_view n, bool required = false, BaseType type = BaseType::VarChar)
{
    return BuiltinParam{n, type, type == BaseType::VarChar ? 255 : 4, required};
}

constexpr std::array kCatalogProcedures{
    Builtin{"sp_tables", {param("@table_name"), param("@table_owner"), param("@table_qualifier"), param("@table_type")}, 4, tables},
    Builtin{"sp_columns", {param("@table_name", true), param("@table_owner"), param("@table_qualifier"), param("@column_name")}, 4,
            columns},
    Builtin{"sp_pkeys", {param("@table_name", true), param("@table_owner"), param("@table_qualifier")}, 3, pkeys},
    Builtin{"sp_statistics",
            {param("@table_name", true), param("@table_owner"), param("@table_qualifier"), param("@index_name"),
             param("@is_unique"), param("@accuracy")},
            6, statistics},
    Builtin{"sp_helpindex", {param("@objname", true)}, 1, helpindex},
    Builtin{"sp_datatype_info", {param("@data_type", false, BaseType::Int), param("@ODBCVer", false, BaseType::Int)}, 2,
            datatypeInfo},
    Builtin{"sp_stored_procedures", {param("@sp_name"), param("@sp_owner"), param("@sp_qualifier")}, 3, storedProcedures},
    Builtin{"sp_sproc_columns",
            {param("@procedure_name", true), param("@procedure_owner"), param("@procedure_qualifier"), param("@column_name")}, 4,
            sprocColumns},
};

}  // namespace

std::span<const Builtin> catalogProcedures() { return kCatalogProcedures; }

}  // namespace tdslite::engine
