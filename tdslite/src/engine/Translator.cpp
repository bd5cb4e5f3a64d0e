// Expression and select translation.
#include "engine/Translator.h"

#include <algorithm>
#include <array>

#include "engine/Batch.h"
#include "engine/DateTime.h"
#include "engine/Messages.h"
#include "engine/Sqlite.h"

namespace tdslite::engine {
namespace {

constexpr std::int32_t kMaxVarLength = 255;

constexpr std::array<std::string_view, 12> kClauseWords{"from", "into", "where", "group", "having", "order",
                                                        "compute", "for", "union", "holdlock", "at", "noholdlock"};

constexpr std::array<std::string_view, 22> kNotAlias{
    "join", "inner", "left", "right", "full", "cross", "on", "holdlock", "noholdlock", "shared", "where", "group",
    "having", "order", "compute", "for", "union", "into", "from", "outer", "readpast", "at",
};

bool isWordIn(const Token& t, auto const& list)
{
    return std::any_of(list.begin(), list.end(), [&](std::string_view w) { return t.is(w); });
}

int numericRank(BaseType b)
{
    switch (b) {
    case BaseType::Bit: case BaseType::TinyInt: return 1;
    case BaseType::SmallInt: return 2;
    case BaseType::Int: return 3;
    case BaseType::SmallMoney: return 4;
    case BaseType::Money: return 5;
    case BaseType::Real: return 6;
    case BaseType::Float: return 7;
    default: return 0;
    }
}

TypeInfo promote(const TypeInfo& a, const TypeInfo& b)
{
    TypeInfo r = numericRank(a.base) >= numericRank(b.base) ? a : b;
    if (numericRank(r.base) == 0) r = makeType(BaseType::Int);
    if (r.base == BaseType::TinyInt || r.base == BaseType::Bit || r.base == BaseType::SmallInt) r = makeType(BaseType::Int);
    if (r.base == BaseType::SmallMoney) r = makeType(BaseType::Money);
    if (r.base == BaseType::Real) r = makeType(BaseType::Float);
    r.nullable = a.nullable || b.nullable;
    return r;
}

TypeInfo varcharOf(std::int32_t length, bool nullable)
{
    return makeType(BaseType::VarChar, nullable, std::clamp(length, 1, kMaxVarLength));
}

std::string intLiteral(std::int64_t v) { return std::to_string(v); }

}  // namespace

TableName parseTableName(const std::vector<Token>& toks, std::size_t& pos)
{
    std::vector<std::string> parts;
    if (toks[pos].kind != TokKind::Ident) {
        throw SqlError(toks[pos].kind == TokKind::End ? Msg::Syntax : Msg::Syntax,
                       {toks[pos].kind == TokKind::End ? "end of batch" : toks[pos].text});
    }
    parts.push_back(toks[pos++].text);
    while (toks[pos].isOp(".")) {
        ++pos;
        if (toks[pos].isOp(".")) { parts.emplace_back(); continue; }
        if (toks[pos].kind != TokKind::Ident) throw SqlError(Msg::Syntax, {toks[pos].text});
        parts.push_back(toks[pos++].text);
    }
    TableName t;
    t.name = parts.back();
    if (parts.size() == 3) t.database = parts[0];
    return t;
}

std::string Translator::blobLiteral(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string s = "X'";
    for (unsigned char b : bytes) s += {kHex[b >> 4], kHex[b & 15]};
    return s + "'";
}

void Translator::syntax(std::size_t pos) const
{
    const Token& t = toks_[pos];
    if (t.kind == TokKind::End) throw SqlError(Msg::Syntax, {"end of batch"});
    throw SqlError(isStatementKeyword(t) ? Msg::SyntaxKeyword : Msg::Syntax, {t.text});
}

void Translator::expect(std::size_t& pos, std::string_view op)
{
    if (!toks_[pos].isOp(op) && !toks_[pos].is(op)) syntax(pos);
    ++pos;
}

std::size_t Translator::matchingParen(std::size_t open) const
{
    int depth = 0;
    for (std::size_t i = open; i < toks_.size(); ++i) {
        if (toks_[i].isOp("(")) ++depth;
        if (toks_[i].isOp(")") && --depth == 0) return i;
    }
    syntax(toks_.size() - 1);
}

std::string Translator::bindValue(const SqlValue& v)
{
    binds_.push_back(v);
    return "?" + std::to_string(binds_.size());
}

SqlExpr Translator::expression(std::size_t& pos, const Scope& scope) { return orExpr(pos, scope); }

SqlExpr Translator::logicalChain(std::size_t& pos, const Scope& scope, std::string_view keyword,
                                 std::string_view sqlOp, SqlExpr (Translator::*operand)(std::size_t&, const Scope&))
{
    SqlExpr left = (this->*operand)(pos, scope);
    while (toks_[pos].is(keyword)) {
        ++pos;
        SqlExpr right = (this->*operand)(pos, scope);
        left.sql = "(" + left.sql + " " + std::string(sqlOp) + " " + right.sql + ")";
        left.aggregate = left.aggregate || right.aggregate;
        left.column = nullptr;
        left.type = makeType(BaseType::Int);
    }
    return left;
}

SqlExpr Translator::orExpr(std::size_t& pos, const Scope& scope)
{
    return logicalChain(pos, scope, "or", "OR", &Translator::andExpr);
}

SqlExpr Translator::andExpr(std::size_t& pos, const Scope& scope)
{
    return logicalChain(pos, scope, "and", "AND", &Translator::notExpr);
}

SqlExpr Translator::notExpr(std::size_t& pos, const Scope& scope)
{
    if (toks_[pos].is("not")) {
        ++pos;
        SqlExpr e = notExpr(pos, scope);
        e.sql = "(NOT " + e.sql + ")";
        e.column = nullptr;
        e.type = makeType(BaseType::Int);
        return e;
    }
    return predicate(pos, scope);
}

std::string Translator::asDateOperand(const SqlExpr& e)
{
    if (e.stringLiteral) {
        auto t = parseDateTime(e.literal);
        if (!t) throw SqlError(Msg::Conversion, {"VARCHAR", e.literal, "DATETIME"});
        return quoteText(canonicalText(*t));
    }
    return "tdsl_conv(" + e.sql + ", " + std::to_string(static_cast<int>(BaseType::DateTime)) + ", 8, -1, " +
           std::to_string(static_cast<int>(e.type.base)) + ", 0)";
}

std::string Translator::comparison(const SqlExpr& left, std::string_view op, const SqlExpr& right)
{
    const bool eq = op == "=";
    const bool ne = op == "<>" || op == "!=";
    if ((eq || ne) && (right.nullLiteral || left.nullLiteral)) {
        const SqlExpr& other = right.nullLiteral ? left : right;
        return "(" + other.sql + (eq ? " IS NULL)" : " IS NOT NULL)");
    }
    std::string l = left.sql, r = right.sql;
    if (left.type.isDate() && right.type.isString()) r = asDateOperand(right);
    if (right.type.isDate() && left.type.isString()) l = asDateOperand(left);
    std::string sqlOp(op);
    if (op == "!=") sqlOp = "<>";
    if (op == "!<") sqlOp = ">=";
    if (op == "!>") sqlOp = "<=";
    return "(" + l + " " + sqlOp + " " + r + ")";
}

SqlExpr Translator::predicate(std::size_t& pos, const Scope& scope)
{
    if (toks_[pos].is("exists")) {
        ++pos;
        if (!toks_[pos].isOp("(") || !toks_[pos + 1].is("select")) syntax(pos);
        const std::size_t close = matchingParen(pos);
        SelectPlan sub = select(pos + 1, close, &scope);
        pos = close + 1;
        SqlExpr e;
        e.sql = "EXISTS (" + sub.sql + ")";
        e.type = makeType(BaseType::Int);
        return e;
    }
    SqlExpr left = additive(pos, scope);
    static constexpr std::array<std::string_view, 9> kCompare{"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>"};
    const Token& t = toks_[pos];
    SqlExpr out;
    out.type = makeType(BaseType::Int);
    out.aggregate = left.aggregate;
    for (std::string_view op : kCompare) {
        if (t.isOp(op)) {
            ++pos;
            SqlExpr right = additive(pos, scope);
            out.sql = comparison(left, op, right);
            out.aggregate = out.aggregate || right.aggregate;
            return out;
        }
    }
    bool negate = false;
    std::size_t p = pos;
    if (toks_[p].is("not") && (toks_[p + 1].is("like") || toks_[p + 1].is("between") || toks_[p + 1].is("in"))) {
        negate = true;
        ++p;
    }
    const std::string notText = negate ? "NOT " : "";
    if (toks_[p].is("like")) {
        pos = p + 1;
        SqlExpr pattern = additive(pos, scope);
        if (pattern.stringLiteral && pattern.literal.find('[') != std::string::npos) {
            std::string glob;
            for (char c : pattern.literal) {
                if (c == '%') glob += '*';
                else if (c == '_') glob += '?';
                else if (c == '*' || c == '?') glob += std::string("[") + c + "]";
                else glob += c;
            }
            out.sql = "(" + left.sql + " " + notText + "GLOB " + quoteText(glob) + ")";
        } else {
            out.sql = "(" + left.sql + " " + notText + "LIKE " + pattern.sql;
            if (toks_[pos].is("escape")) {
                ++pos;
                SqlExpr esc = additive(pos, scope);
                out.sql += " ESCAPE " + esc.sql;
            }
            out.sql += ")";
        }
        return out;
    }
    if (toks_[p].is("between")) {
        pos = p + 1;
        SqlExpr lo = additive(pos, scope);
        expect(pos, "and");
        SqlExpr hi = additive(pos, scope);
        std::string l = lo.sql, h = hi.sql;
        if (left.type.isDate()) {
            if (lo.type.isString()) l = asDateOperand(lo);
            if (hi.type.isString()) h = asDateOperand(hi);
        }
        out.sql = "(" + left.sql + " " + notText + "BETWEEN " + l + " AND " + h + ")";
        return out;
    }
    if (toks_[p].is("in")) {
        pos = p + 1;
        if (!toks_[pos].isOp("(")) syntax(pos);
        const std::size_t close = matchingParen(pos);
        if (toks_[pos + 1].is("select")) {
            SelectPlan sub = select(pos + 1, close, &scope);
            out.sql = "(" + left.sql + " " + notText + "IN (" + sub.sql + "))";
            pos = close + 1;
            return out;
        }
        ++pos;
        std::string list;
        while (true) {
            SqlExpr item = additive(pos, scope);
            std::string s = item.sql;
            if (left.type.isDate() && item.type.isString()) s = asDateOperand(item);
            list += (list.empty() ? "" : ", ") + s;
            if (toks_[pos].isOp(",")) { ++pos; continue; }
            break;
        }
        if (pos != close) syntax(pos);
        pos = close + 1;
        out.sql = "(" + left.sql + " " + notText + "IN (" + list + "))";
        return out;
    }
    if (toks_[pos].is("is")) {
        ++pos;
        const bool isNot = toks_[pos].is("not");
        if (isNot) ++pos;
        expect(pos, "null");
        out.sql = "(" + left.sql + (isNot ? " IS NOT NULL)" : " IS NULL)");
        return out;
    }
    return left;
}

SqlExpr Translator::additive(std::size_t& pos, const Scope& scope)
{
    SqlExpr left = multiplicative(pos, scope);
    while (toks_[pos].isOp("+") || toks_[pos].isOp("-") || toks_[pos].isOp("&") || toks_[pos].isOp("|") ||
           toks_[pos].isOp("^")) {
        const std::string op = toks_[pos++].text;
        SqlExpr right = multiplicative(pos, scope);
        SqlExpr out;
        out.aggregate = left.aggregate || right.aggregate;
        const bool stringy = left.type.isString() || right.type.isString() || left.type.isBinary() || right.type.isBinary();
        if (op == "+" && stringy) {
            const bool binary = left.type.isBinary() && right.type.isBinary();
            out.sql = "(" + left.sql + " || " + right.sql + ")";
            out.type = binary ? makeType(BaseType::VarBinary, true, std::min(kMaxVarLength, left.type.length + right.type.length))
                              : varcharOf(left.type.length + right.type.length, left.type.nullable || right.type.nullable);
            if (binary) out.sql = "CAST(" + out.sql + " AS BLOB)";
        } else if (op == "^") {
            out.sql = "((" + left.sql + " | " + right.sql + ") - (" + left.sql + " & " + right.sql + "))";
            out.type = promote(left.type, right.type);
        } else {
            out.sql = "(" + left.sql + " " + op + " " + right.sql + ")";
            out.type = promote(left.type, right.type);
        }
        left = std::move(out);
    }
    return left;
}

SqlExpr Translator::multiplicative(std::size_t& pos, const Scope& scope)
{
    SqlExpr left = unary(pos, scope);
    while (toks_[pos].isOp("*") || toks_[pos].isOp("/") || toks_[pos].isOp("%")) {
        const std::string op = toks_[pos++].text;
        SqlExpr right = unary(pos, scope);
        SqlExpr out;
        out.aggregate = left.aggregate || right.aggregate;
        out.type = promote(left.type, right.type);
        if (op == "/" && left.type.isMoney() && right.type.isInteger()) {
            out.sql = "round(" + left.sql + " / " + right.sql + ", 4)";
        } else {
            out.sql = "(" + left.sql + " " + op + " " + right.sql + ")";
        }
        left = std::move(out);
    }
    return left;
}

SqlExpr Translator::unary(std::size_t& pos, const Scope& scope)
{
    if (toks_[pos].isOp("-") || toks_[pos].isOp("+") || toks_[pos].isOp("~")) {
        const std::string op = toks_[pos++].text;
        SqlExpr e = unary(pos, scope);
        if (op == "+") return e;
        e.sql = "(" + op + e.sql + ")";
        e.column = nullptr;
        e.table = nullptr;
        return e;
    }
    return primary(pos, scope);
}

SqlExpr Translator::primary(std::size_t& pos, const Scope& scope)
{
    const Token& t = toks_[pos];
    SqlExpr e;
    switch (t.kind) {
    case TokKind::String:
        e.sql = quoteText(t.text);
        e.type = varcharOf(static_cast<std::int32_t>(t.text.size()), false);
        e.stringLiteral = true;
        e.literal = t.text;
        ++pos;
        return e;
    case TokKind::Integer: {
        const bool fits = t.text.size() < 10 || (t.text.size() == 10 && t.text <= "2147483647");
        const long long v = fits ? std::stoll(t.text) : 0;
        e.sql = fits ? intLiteral(v) : t.text + ".0";
        e.type = makeType(fits ? BaseType::Int : BaseType::Float);
        ++pos;
        return e;
    }
    case TokKind::Decimal:
        e.sql = t.text;
        if (e.sql.front() == '.') e.sql.insert(0, "0");
        if (e.sql.back() == '.') e.sql += "0";
        e.type = makeType(BaseType::Float);
        ++pos;
        return e;
    case TokKind::Money:
        e.sql = formatNumber(SqlValue::ofReal(std::stod(t.text)), BaseType::Float);
        e.type = makeType(BaseType::Money);
        ++pos;
        return e;
    case TokKind::Binary:
        e.sql = blobLiteral(t.text);
        e.type = makeType(BaseType::VarBinary, false, std::max<std::int32_t>(1, static_cast<std::int32_t>(t.text.size())));
        ++pos;
        return e;
    case TokKind::Variable: {
        auto v = env_.variable(t.text);
        if (!v) throw SqlError(Msg::VariableUndeclared, {t.text});
        e.sql = bindValue(v->second);
        e.type = v->first;
        e.type.nullable = true;
        ++pos;
        return e;
    }
    case TokKind::Global: {
        auto v = env_.global(t.text);
        if (!v) throw SqlError(Msg::VariableUndeclared, {t.text});
        e.sql = bindValue(v->second);
        e.type = v->first;
        ++pos;
        return e;
    }
    case TokKind::Op:
        if (t.text == "(") {
            if (toks_[pos + 1].is("select")) return subquery(pos, scope);
            ++pos;
            SqlExpr inner = expression(pos, scope);
            expect(pos, ")");
            inner.sql = "(" + inner.sql + ")";
            return inner;
        }
        syntax(pos);
    case TokKind::Ident:
        if (t.is("null")) {
            e.sql = "NULL";
            e.nullLiteral = true;
            e.type = makeType(BaseType::Int, true);
            ++pos;
            return e;
        }
        if (t.is("case")) return caseExpr(pos, scope);
        if (toks_[pos + 1].isOp("(")) return function(pos, scope);
        if (isStatementKeyword(t) || isWordIn(t, kClauseWords)) syntax(pos);
        return columnRef(pos, scope);
    default:
        syntax(pos);
    }
}

SqlExpr Translator::subquery(std::size_t& pos, const Scope& scope)
{
    const std::size_t close = matchingParen(pos);
    SelectPlan sub = select(pos + 1, close, &scope);
    pos = close + 1;
    SqlExpr e;
    e.sql = "(" + sub.sql + ")";
    e.type = sub.columns.empty() ? makeType(BaseType::Int, true) : sub.columns.front().type;
    e.type.nullable = true;
    return e;
}

SqlExpr Translator::caseExpr(std::size_t& pos, const Scope& scope)
{
    ++pos;
    SqlExpr e;
    e.sql = "CASE";
    bool typed = false;
    if (!toks_[pos].is("when")) e.sql += " " + expression(pos, scope).sql;
    while (toks_[pos].is("when")) {
        ++pos;
        SqlExpr cond = expression(pos, scope);
        expect(pos, "then");
        SqlExpr value = expression(pos, scope);
        e.sql += " WHEN " + cond.sql + " THEN " + value.sql;
        e.aggregate = e.aggregate || cond.aggregate || value.aggregate;
        if (!typed && !value.nullLiteral) { e.type = value.type; typed = true; }
    }
    if (toks_[pos].is("else")) {
        ++pos;
        SqlExpr value = expression(pos, scope);
        e.sql += " ELSE " + value.sql;
        if (!typed && !value.nullLiteral) { e.type = value.type; typed = true; }
    }
    expect(pos, "end");
    e.sql += " END";
    if (!typed) e.type = makeType(BaseType::Int);
    e.type.nullable = true;
    if (e.type.base == BaseType::VarChar) e.type.length = kMaxVarLength;
    return e;
}

SqlExpr Translator::columnRef(std::size_t& pos, const Scope& scope)
{
    std::vector<std::string> parts{toks_[pos++].text};
    while (toks_[pos].isOp(".") && toks_[pos + 1].kind == TokKind::Ident) {
        parts.push_back(toks_[pos + 1].text);
        pos += 2;
    }
    const std::string& name = parts.back();
    const std::string qualifier = parts.size() >= 2 ? parts[parts.size() - 2] : std::string();
    for (const Scope* s = &scope; s; s = s->parent) {
        const ScopeTable* found = nullptr;
        const ColumnInfo* column = nullptr;
        for (bool exact : {true, false}) {
            for (const ScopeTable& st : s->tables) {
                if (!qualifier.empty()) {
                    const bool match = exact ? (st.alias == qualifier || st.info.name == qualifier)
                                             : (iequals(st.alias, qualifier) || iequals(st.info.name, qualifier));
                    if (!match) continue;
                }
                const ColumnInfo* c = st.info.column(name);
                if (!c) continue;
                if (found && found != &st) throw SqlError(Msg::AmbiguousColumn, {name});
                found = &st;
                column = c;
            }
            if (found) break;
        }
        if (found) {
            SqlExpr e;
            e.sql = quoteIdent(found->alias) + "." + quoteIdent(column->name);
            e.type = column->type;
            e.table = found;
            e.column = column;
            return e;
        }
    }
    throw SqlError(Msg::InvalidColumn, {name});
}

std::string Translator::convertForStorage(const SqlExpr& e, const TypeInfo& target)
{
    if (e.nullLiteral) return "NULL";
    if (e.stringLiteral) {
        const SqlValue v = convertValue(SqlValue::ofText(e.literal), BaseType::VarChar, target, -1, true);
        switch (v.kind) {
        case SqlValue::Kind::Integer: return std::to_string(v.integer);
        case SqlValue::Kind::Real: return formatNumber(v, BaseType::Float);
        case SqlValue::Kind::Text: return quoteText(v.bytes);
        case SqlValue::Kind::Blob: return blobLiteral(v.bytes);
        case SqlValue::Kind::Null: return "NULL";
        }
    }
    if (e.type.base == target.base && !typeFacts(target.base).sized) return e.sql;
    return "tdsl_conv(" + e.sql + ", " + std::to_string(static_cast<int>(target.base)) + ", " +
           std::to_string(target.length) + ", -1, " + std::to_string(static_cast<int>(e.type.base)) + ", 1)";
}

ScopeTable Translator::resolveTable(const TableName& name, std::string alias)
{
    std::string schema = "main";
    const std::string current = env_.databaseName();
    if (!name.database.empty() && name.database != current) {
        if (!iequals(name.database, "master")) throw SqlError(Msg::UnknownObject, {name.database + ".." + name.name});
        schema = std::string(kMasterSchema);
    }
    auto info = findTable(env_.db(), schema, name.name);
    if (!info && schema == "main" && current != "master") {
        if (iequals(name.name, "sysdatabases") || iequals(name.name, "syslogins") || iequals(name.name, "sysxacts")) {
            info = findTable(env_.db(), kMasterSchema, name.name);
        }
    }
    if (!info) throw SqlError(Msg::UnknownObject, {name.name});
    ScopeTable st;
    st.alias = alias.empty() ? info->name : std::move(alias);
    st.info = std::move(*info);
    return st;
}

std::string Translator::fromClause(std::size_t pos, std::size_t end, Scope& scope, std::int32_t skipTargetId)
{
    scope.tables.reserve(scope.tables.size() + 16);
    std::string sql;
    auto tableRef = [&](std::string& out) -> bool {
        if (toks_[pos].isOp("(")) syntax(pos);
        TableName tn = parseTableName(toks_, pos);
        std::string alias;
        if (toks_[pos].is("as")) ++pos;
        if (pos < end && toks_[pos].kind == TokKind::Ident && !isWordIn(toks_[pos], kNotAlias) &&
            !isStatementKeyword(toks_[pos])) {
            alias = toks_[pos++].text;
        }
        while (pos < end && (toks_[pos].is("holdlock") || toks_[pos].is("noholdlock") || toks_[pos].is("shared"))) ++pos;
        if (pos < end && toks_[pos].isOp("(") && toks_[pos + 1].is("index")) pos = matchingParen(pos) + 1;
        ScopeTable st = resolveTable(tn, alias);
        if (skipTargetId != 0 && alias.empty() && st.info.id == skipTargetId) return false;
        out = (st.info.schema == "main" ? "" : quoteIdent(st.info.schema) + ".") + quoteIdent(st.info.name) +
              " AS " + quoteIdent(st.alias);
        scope.tables.push_back(std::move(st));
        return true;
    };
    while (pos < end) {
        std::string item;
        const bool added = tableRef(item);
        while (pos < end && (toks_[pos].is("join") || toks_[pos].is("inner") || toks_[pos].is("left") ||
                             toks_[pos].is("right") || toks_[pos].is("cross") || toks_[pos].is("full"))) {
            std::string kind;
            while (!toks_[pos].is("join")) {
                kind += toks_[pos].text + " ";
                ++pos;
                if (pos >= end) syntax(pos);
            }
            ++pos;
            std::string joined;
            if (!tableRef(joined)) syntax(pos);
            item += " " + kind + "JOIN " + joined;
            if (toks_[pos].is("on")) {
                ++pos;
                SqlExpr cond = expression(pos, scope);
                item += " ON " + cond.sql;
            }
        }
        if (added) sql += (sql.empty() ? "" : ", ") + item;
        if (pos < end && toks_[pos].isOp(",")) { ++pos; continue; }
        if (pos < end) syntax(pos);
    }
    return sql;
}

}  // namespace tdslite::engine
