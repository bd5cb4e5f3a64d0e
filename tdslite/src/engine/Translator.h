// Translates Transact-SQL expressions and select statements into SQLite SQL,
// working out each expression's Sybase type on the way: string literals in
// either quote, $money, 0x binary, `+` on strings, Sybase's functions,
// `= null`, dates compared with strings, variables as bound parameters.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Catalog.h"
#include "engine/Lexer.h"
#include "engine/SqlTypes.h"

namespace tdslite::engine {

// What the translator asks of the session.
class TranslateEnv {
public:
    virtual ~TranslateEnv() = default;
    virtual sqlite3* db() = 0;
    // A declared variable's type and value, or nullopt.
    virtual std::optional<std::pair<TypeInfo, SqlValue>> variable(std::string_view name) = 0;
    // An @@global's type and value, or nullopt when unknown.
    virtual std::optional<std::pair<TypeInfo, SqlValue>> global(std::string_view name) = 0;
    virtual std::string databaseName() = 0;
    virtual std::string userName() = 0;
    virtual std::string loginName() = 0;
    // The name a temporary table "#name" of this connection has in tempdb.
    virtual std::string tempTableName(std::string_view name) = 0;
};

struct ScopeTable {
    std::string alias;   // as referenced in the statement
    TableInfo info;
};

struct Scope {
    std::vector<ScopeTable> tables;
    const Scope* parent = nullptr;
};

struct SqlExpr {
    std::string sql;
    TypeInfo type;
    bool nullLiteral = false;
    bool stringLiteral = false;   // sql is a quoted literal whose text is `literal`
    std::string literal;
    bool aggregate = false;
    const ScopeTable* table = nullptr;    // a plain column reference: its table
    const ColumnInfo* column = nullptr;   // ... and column
};

struct OutputColumn {
    Column meta;
    TypeInfo type;
    int rowidIndex = -1;        // text/image of a base table: the row id's result column
    int timestampIndex = -1;    // ... and the row's timestamp
    std::int32_t objectId = 0;
    std::int32_t colid = 0;
    std::string assignVariable; // select @v = expr
    std::string sql;            // the item's SQL, for compute matching
};

struct ComputePlan {
    std::vector<ComputeColumn> columns;
    std::vector<int> operands;      // 0-based output column of each aggregate
    std::vector<TypeInfo> types;    // type of each aggregate's value
    std::vector<std::uint8_t> by;   // 1-based output columns of the by list
};

struct SelectPlan {
    std::string sql;
    std::vector<OutputColumn> columns;  // visible, then browse-mode hidden columns
    std::vector<ComputePlan> computes;
    std::vector<std::uint8_t> orderBy;  // 1-based select-list columns of the order by list
    bool assignment = false;
    std::string intoTable;      // select ... into [db..]table
    std::string intoDatabase;
};

// True for the name of a built-in function.
bool isBuiltinFunction(std::string_view name);

// SQL converting value from source to target through tdsl_conv (style "-1"
// when none); forStorage as convertValue takes it.
std::string convSql(const std::string& value, const TypeInfo& source, const TypeInfo& target, std::string_view style,
                    bool forStorage);

// "schema.table AS alias" for a FROM list.
std::string tableRefSql(const ScopeTable& st);

// e's SQL as a REAL value (exact numbers' counts divided by their unit).
std::string realSql(const SqlExpr& e);

// A table reference "name", "owner.name", "db..name", "db.owner.name".
struct TableName {
    std::string database;
    std::string name;
};
TableName parseTableName(const std::vector<Token>& toks, std::size_t& pos);

// Where a table lives: the SQLite schema ("main", "master" or "tempdb") and
// its name there (a temporary table's tempdb name). Throws 208 for another database.
std::pair<std::string, std::string> locateTable(TranslateEnv& env, const TableName& name);

class Translator {
public:
    Translator(const std::vector<Token>& toks, TranslateEnv& env, std::vector<SqlValue>& binds)
        : toks_(toks), env_(env), binds_(binds) {}

    // An expression starting at pos; pos ends after it.
    SqlExpr expression(std::size_t& pos, const Scope& scope);
    // A select statement [pos, end): pos at "select". aliasColumns names the
    // SQL result columns c1..cn (for insert ... select).
    SelectPlan select(std::size_t pos, std::size_t end, const Scope* parent, bool aliasColumns = false);
    // Looks a table up for a FROM list or a DML target; throws 208.
    ScopeTable resolveTable(const TableName& name, std::string alias);
    // The FROM list [pos, end) into scope; returns its SQL.
    std::string fromClause(std::size_t pos, std::size_t end, Scope& scope, std::int32_t skipTargetId = 0);
    // Wraps e so that it yields target's storage form (for insert/update).
    std::string convertForStorage(const SqlExpr& e, const TypeInfo& target);

    static std::string blobLiteral(std::string_view bytes);

private:
    // operand (keyword operand)*, joined in SQL with sqlOp; the result is a truth value.
    SqlExpr logicalChain(std::size_t& pos, const Scope& scope, std::string_view keyword, std::string_view sqlOp,
                         SqlExpr (Translator::*operand)(std::size_t&, const Scope&));
    SqlExpr orExpr(std::size_t& pos, const Scope& scope);
    SqlExpr andExpr(std::size_t& pos, const Scope& scope);
    SqlExpr notExpr(std::size_t& pos, const Scope& scope);
    SqlExpr predicate(std::size_t& pos, const Scope& scope);
    SqlExpr additive(std::size_t& pos, const Scope& scope);
    SqlExpr multiplicative(std::size_t& pos, const Scope& scope);
    SqlExpr arithmetic(const SqlExpr& left, const std::string& op, const SqlExpr& right);
    SqlExpr unary(std::size_t& pos, const Scope& scope);
    SqlExpr primary(std::size_t& pos, const Scope& scope);
    SqlExpr function(std::size_t& pos, const Scope& scope);
    SqlExpr columnRef(std::size_t& pos, const Scope& scope);
    SqlExpr caseExpr(std::size_t& pos, const Scope& scope);
    SqlExpr subquery(std::size_t& pos, const Scope& scope);
    std::string comparison(const SqlExpr& left, std::string_view op, const SqlExpr& right);
    // The where clause [pos, end); with "*=" or "=*" conditions, which become
    // LEFT JOINs, fromSql is rebuilt from scope.
    std::string whereClause(std::size_t pos, std::size_t end, const Scope& scope, std::string& fromSql);
    // The operands' SQL brought to one footing for comparison when an exact
    // number is among them: counts at the largest scale, or REAL values when
    // a float takes part.
    std::vector<std::string> alignNumbers(const std::vector<const SqlExpr*>& operands);
    // e's SQL as a value of `type` when both are numbers and either is exact
    // (whose stored forms differ), else e's own SQL.
    std::string sameFooting(const SqlExpr& e, const TypeInfo& type);
    std::string asDateOperand(const SqlExpr& e);
    std::string bindValue(const SqlValue& v);
    std::size_t matchingParen(std::size_t open) const;
    void expect(std::size_t& pos, std::string_view op);
    [[noreturn]] void syntax(std::size_t pos) const;

    const std::vector<Token>& toks_;
    TranslateEnv& env_;
    std::vector<SqlValue>& binds_;
};

}  // namespace tdslite::engine
