// Expression and select translation.
#include "engine/Translator.h"

#include <algorithm>
#include <array>
#include <limits>

#include "engine/Batch.h"
#include "engine/DateTime.h"
#include "engine/Exact.h"
#include "engine/Messages.h"
#include "engine/Sqlite.h"

namespace tdslite::engine {
namespace {

// Upper bound on the length given to a varchar or varbinary result built here, so varchar(200) +
// varchar(100) is typed varchar(255).
constexpr std::int32_t kMaxVarLength = 255;

// primary refuses these words where an operand is due, so a list that breaks off before "from" is
// a syntax error and not a column called from.
constexpr std::array<std::string_view, 12> kClauseWords{"from", "into", "where", "group", "having", "order",
                                                        "compute", "for", "union", "holdlock", "at", "noholdlock"};

// A word after a table name is read as its alias unless it stands here or is a statement keyword.
// Without the list, "from t holdlock" would name the table holdlock, and "from t left join u"
// would lose its join.
constexpr std::array<std::string_view, 22> kNotAlias{
    "join", "inner", "left", "right", "full", "cross", "on", "holdlock", "noholdlock", "shared", "where", "group",
    "having", "order", "compute", "for", "union", "into", "from", "outer", "readpast", "at",
};

// Orders the types for arithmeticType, where the higher rank decides the result. Types outside the
// list give 0, which marks an operand that is not a number.
int numericRank(BaseType b)
{
    switch (b) {
    case BaseType::Bit: case BaseType::TinyInt: return 1;
    case BaseType::SmallInt: return 2;
    case BaseType::Int: return 3;
    case BaseType::SmallMoney: return 4;
    case BaseType::Money: return 5;
    case BaseType::Numeric: case BaseType::Decimal: return 6;
    case BaseType::Real: return 7;
    case BaseType::Float: return 8;
    default: return 0;
    }
}

// Precision and scale of an integer or exact operand taking part in numeric arithmetic.
std::pair<int, int> decimalShape(const TypeInfo& t)
{
    if (t.isDecimal()) return {t.precision, t.scale};
    if (t.isMoney()) return {19, kMoneyScale};
    if (t.base == BaseType::SmallInt) return {5, 0};
    if (t.base == BaseType::TinyInt || t.base == BaseType::Bit) return {3, 0};
    return {10, 0};
}

// The result type of `a op b` for numeric operands, as Sybase's datatype hierarchy gives it.
TypeInfo arithmeticType(const TypeInfo& a, std::string_view op, const TypeInfo& b)
{
    // On equal ranks the left operand wins, so numeric + decimal gives numeric and decimal +
    // numeric gives decimal.
    const TypeInfo& hi = numericRank(a.base) >= numericRank(b.base) ? a : b;
    TypeInfo r;
    // real is widened to float even when both sides are real. Rank 0 here means that neither side
    // is a number, and int is the fallback type.
    if (hi.isFloat() || numericRank(hi.base) == 0) {
        r = makeType(hi.isFloat() ? BaseType::Float : BaseType::Int);
    } else if (hi.isDecimal()) {
        // For numeric(5,2) and numeric(4,1), a product gets scale 2+1 = 3 and precision 5+4+1 =
        // 10. A sum gets scale 2 and precision max(3,3)+2+1 = 6, the extra digit being room for a
        // carry. A quotient keeps at least six decimals at full precision.
        const auto [p1, s1] = decimalShape(a);
        const auto [p2, s2] = decimalShape(b);
        int p = 0, sc = 0;
        if (op == "*") { sc = s1 + s2; p = p1 + p2 + 1; }
        else if (op == "/") { sc = std::max({6, s1, s2}); p = kMaxPrecision; }
        else { sc = std::max(s1, s2); p = std::max(p1 - s1, p2 - s2) + sc + 1; }
        // Both figures are cut to kMaxPrecision separately, and the scale is not reduced to make
        // room for whole digits.
        r = makeDecimal(hi.base, std::min(p, kMaxPrecision), std::min(sc, kMaxPrecision));
    } else if (hi.isMoney()) {
        r = makeType(BaseType::Money);
    } else {
        // Arithmetic on the small integer types widens to int, so tinyint + tinyint is an int.
        r = makeType(BaseType::Int);
    }
    r.nullable = a.nullable || b.nullable;
    return r;
}

// The type that holds values of both operands, taken from the rule for sums. It serves the bitwise
// operators and the branches of a CASE.
TypeInfo promote(const TypeInfo& a, const TypeInfo& b) { return arithmeticType(a, "+", b); }

// e's SQL as a count at `scale` (e is an integer or exact value of a smaller or equal scale).
std::string scaledSql(const SqlExpr& e, int scale)
{
    // A scale below zero counts as 0. To bring the count 1250 from scale 2 to scale 4, the SQL
    // becomes (1250 * 100).
    const int s = std::max(0, e.type.scaleOf());
    if (s >= scale) return e.sql;
    return "(" + e.sql + " * " + formatScaled(pow10i(scale - s), 0, 0) + ")";
}

// A count as SQL (SQLite reads the literal -2^63 as a REAL).
std::string countSql(Wide v)
{
    if (v == std::numeric_limits<std::int64_t>::min()) return "(-9223372036854775807 - 1)";
    return formatScaled(v, 0, 0);
}

// A plain number literal: numeric(p,s) held as its count, or float when it
// has an exponent or more digits than a count holds.
SqlExpr decimalLiteral(const std::string& text)
{
    SqlExpr e;
    // Traced for 12.50: two characters follow the point, so the scale is 2; the digits 1250 have
    // no leading zero, so the precision is 4 and the count is 1250.
    const std::size_t point = text.find('.');
    const bool exponent = text.find_first_of("eE") != std::string::npos;
    std::string digits = text;
    std::erase(digits, '.');
    std::erase(digits, '-');
    const std::size_t firstNonZero = digits.find_first_not_of('0');
    const int scale = point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
    // Leading zeros don't count as digits, but the precision stays at least one above the scale:
    // 0.05 has one significant digit and scale 2, and becomes numeric(3,2).
    const int precision = std::max<int>(scale + 1, firstNonZero == std::string::npos ? 1 : static_cast<int>(digits.size() - firstNonZero));
    auto count = exponent ? std::nullopt : parseScaled(text, scale, false);
    // The count must fit a 64-bit integer as well as the precision limit, since SQLite holds it as
    // an integer. A literal that misses either test goes on as a float.
    if (count && fitsInt64(*count) && precision <= kMaxPrecision) {
        e.sql = countSql(*count);
        e.type = makeDecimal(BaseType::Numeric, precision, scale);
        return e;
    }
    // The bare digits are completed on both sides of the point, so .5 would be written 0.5 and 5.
    // would be written 5.0. The sign is taken off first so that the test of the first character
    // sees the number itself.
    std::string number = text;
    const bool negative = number.front() == '-';
    if (negative) number.erase(0, 1);
    if (number.front() == '.') number.insert(0, "0");
    if (number.back() == '.') number += "0";
    e.sql = negative ? "(-" + number + ")" : number;
    e.type = makeType(BaseType::Float);
    return e;
}

// An integer, decimal or money literal, negated when a minus sign stands before it.
SqlExpr numberLiteral(const Token& t, bool negative)
{
    // The sign joins the text before parsing, so the range check sees the signed value:
    // -2147483648 is still an int, while 2147483648 without a sign is numeric.
    const std::string text = (negative ? "-" : "") + t.text;
    SqlExpr e;
    if (t.kind == TokKind::Money) {  // rounded to the ten-thousandth, as a money literal is
        auto count = parseScaled(text, kMoneyScale, false);
        // Money has no wider type to fall back on here, so a literal beyond 64 bits is an error
        // and does not become a float.
        if (!count || !fitsInt64(*count)) throw SqlError(Msg::ArithmeticOverflow);
        e.sql = countSql(*count);
        e.type = makeType(BaseType::Money);
        return e;
    }
    if (t.kind == TokKind::Integer) {
        auto v = parseScaled(text, 0, false);
        if (v && *v >= INT32_MIN && *v <= INT32_MAX) {
            e.sql = countSql(*v);
            e.type = makeType(BaseType::Int);
            return e;
        }
    }
    return decimalLiteral(text);  // an integer beyond int is numeric, as in Sybase
}

TypeInfo varcharOf(std::int32_t length, bool nullable)
{
    // The lower bound gives the empty string literal a length of 1.
    return makeType(BaseType::VarChar, nullable, std::clamp(length, 1, kMaxVarLength));
}

// tdsl_conv's storage argument: 0 a conversion, 1 storing into a column
// that may be null, 2 storing into a NOT NULL one.
std::string storageArg(const TypeInfo& target, bool forStorage)
{
    return !forStorage ? "0" : target.nullable ? "1" : "2";
}

// '41' + 1 is neither a concatenation nor a sum: Sybase refuses it (257).
void rejectStringAndNumber(const SqlExpr& left, const SqlExpr& right)
{
    // The pair is tested in both orders. A NULL literal carries the type int, so it must be
    // exempted or 'a' + null would be refused.
    for (const auto& [text, number] : {std::pair{&left, &right}, std::pair{&right, &left}}) {
        if (text->type.isString() && number->type.isNumeric() && !number->nullLiteral) {
            throw SqlError(Msg::ImplicitConversionNotAllowed, {upperName(text->type.base), upperName(number->type.base)});
        }
    }
}

}  // namespace

// Turns an exact value, held as a scaled count, into its real value for use beside floats. The
// count 1250 at scale 2 becomes (1250 / 1e2), and because 1e2 is a REAL literal SQLite divides
// without truncating to 12.
std::string realSql(const SqlExpr& e)
{
    const int s = e.type.scaleOf();
    if (!e.type.isExact() || s <= 0) return e.sql;
    return "(" + e.sql + " / 1e" + std::to_string(s) + ")";
}

// Builds a call whose argument order is a contract with the SQL function tdsl_conv: value, target
// type, length, style, source type, storage mode, then the shapes of target and source. Types
// travel as their enum numbers, so both sides must use the same numbering.
std::string convSql(const std::string& value, const TypeInfo& source, const TypeInfo& target, std::string_view style,
                    bool forStorage)
{
    // Packs precision and scale into one integer, so numeric(10,2) is sent as 10 * 256 + 2 = 2562.
    auto shape = [](const TypeInfo& t) { return std::to_string(t.precision * 256 + t.scale); };
    return "tdsl_conv(" + value + ", " + std::to_string(static_cast<int>(target.base)) + ", " +
           std::to_string(target.length) + ", " + std::string(style) + ", " + std::to_string(static_cast<int>(source.base)) +
           ", " + storageArg(target, forStorage) + ", " + shape(target) + ", " + shape(source) + ")";
}

// Reads name, owner.name, db.owner.name, db..name or ..name and leaves pos on the token after it.
// It reads tokens ahead without a bounds test, so the list must end in a token that is neither a
// dot nor a name.
TableName parseTableName(const std::vector<Token>& toks, std::size_t& pos)
{
    std::vector<std::string> parts;
    if (toks[pos].isOp(".") && toks[pos + 1].isOp(".") && toks[pos + 2].kind == TokKind::Ident) {
        parts = {"", ""};  // ..name: the current database's table
        // pos moves past both dots to the name. The two empty parts make this a three-part name
        // with an empty database, which locateTable reads as the current one.
        pos += 2;
    }
    if (toks[pos].kind != TokKind::Ident) {
        throw SqlError(Msg::Syntax, {toks[pos].kind == TokKind::End ? "end of batch" : toks[pos].text});
    }
    if (isReservedWord(toks[pos])) throw SqlError(Msg::SyntaxKeyword, {toks[pos].text});
    parts.push_back(toks[pos++].text);
    while (toks[pos].isOp(".")) {
        ++pos;
        // In db..name the second dot follows at once, so the owner is stored as an empty part. The
        // loop then steps over that dot and reads the name.
        if (toks[pos].isOp(".")) { parts.emplace_back(); continue; }
        if (toks[pos].kind != TokKind::Ident) throw SqlError(Msg::Syntax, {toks[pos].text});
        parts.push_back(toks[pos++].text);
    }
    TableName t;
    t.name = parts.back();
    // Only a three-part name sets the database. The owner is not kept in either form.
    if (parts.size() == 3) t.database = parts[0];
    return t;
}

// Writes bytes in SQLite's blob notation, two hex digits each: the byte 0x1F becomes X'1F'. The
// loop variable is unsigned because a negative char would index outside kHex.
std::string Translator::blobLiteral(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string s = "X'";
    for (unsigned char b : bytes) s += {kHex[b >> 4], kHex[b & 15]};
    return s + "'";
}

// Reports the token at pos as the place of the error. Both paths throw, and callers rely on that:
// matchingParen has no return after it, and in primary control would otherwise run into the next
// case.
void Translator::syntax(std::size_t pos) const
{
    const Token& t = toks_[pos];
    if (t.kind == TokKind::End) throw SqlError(Msg::Syntax, {"end of batch"});
    throw SqlError(isReservedWord(t) ? Msg::SyntaxKeyword : Msg::Syntax, {t.text});
}

// Accepts the wanted text either as an operator or as a keyword, so the same call serves ")" and
// "then". pos moves on only after a match.
void Translator::expect(std::size_t& pos, std::string_view op)
{
    if (!toks_[pos].isOp(op) && !toks_[pos].is(op)) syntax(pos);
    ++pos;
}

// open must be the index of a "(". The depth rises and falls with nested pairs, and the index of
// the ")" that brings it back to 0 is the result. An unclosed pair is reported at the last token.
std::size_t Translator::matchingParen(std::size_t open) const
{
    int depth = 0;
    for (std::size_t i = open; i < toks_.size(); ++i) {
        if (toks_[i].isOp("(")) ++depth;
        if (toks_[i].isOp(")") && --depth == 0) return i;
    }
    syntax(toks_.size() - 1);
}

// SQLite numbers parameters from 1, so the size after the push is the number of the new value.
// Text already produced refers to earlier positions, so entries of binds_ must not be removed or
// reordered.
std::string Translator::bindValue(const SqlValue& v)
{
    binds_.push_back(v);
    return "?" + std::to_string(binds_.size());
}

// Entry to a recursive descent parser. From loosest to tightest binding the levels are or, and,
// not, predicate, additive, multiplicative, unary, primary. Each one moves pos past what it
// consumed and leaves it on the first token it can't use, which the caller then checks.
SqlExpr Translator::expression(std::size_t& pos, const Scope& scope) { return orExpr(pos, scope); }

// Shared loop for AND and OR. It groups to the left, so "a or b or c" becomes ((a OR b) OR c).
// Without the keyword the single operand comes back unchanged, with its own type and column, which
// lets one parser serve both values and conditions.
SqlExpr Translator::logicalChain(std::size_t& pos, const Scope& scope, std::string_view keyword,
                                 std::string_view sqlOp, SqlExpr (Translator::*operand)(std::size_t&, const Scope&))
{
    SqlExpr left = (this->*operand)(pos, scope);
    while (toks_[pos].is(keyword)) {
        ++pos;
        SqlExpr right = (this->*operand)(pos, scope);
        left.sql = "(" + left.sql + " " + std::string(sqlOp) + " " + right.sql + ")";
        left.aggregate = left.aggregate || right.aggregate;
        // The combined result is no longer a plain column, so the link taken over from the left
        // operand is dropped.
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
        // Calling itself handles repeated "not". The operand goes down to predicate, so "not a =
        // b" negates the whole comparison: (NOT (a = b)).
        SqlExpr e = notExpr(pos, scope);
        e.sql = "(NOT " + e.sql + ")";
        e.column = nullptr;
        e.type = makeType(BaseType::Int);
        return e;
    }
    return predicate(pos, scope);
}

// Brings a string to the form of a stored datetime before it is compared with one. A literal is
// parsed once, during translation, so a malformed date fails here; other expressions are wrapped
// in a tdsl_conv call and converted when the statement runs.
std::string Translator::asDateOperand(const SqlExpr& e)
{
    if (e.stringLiteral) {
        auto t = parseDateTime(e.literal);
        if (!t) throw SqlError(Msg::Conversion, {"VARCHAR", e.literal, "DATETIME"});
        return quoteText(canonicalText(*t));
    }
    return convSql(e.sql, e.type, makeType(BaseType::DateTime), "-1", false);
}

std::string Translator::comparison(const SqlExpr& left, std::string_view op, const SqlExpr& right)
{
    const bool eq = op == "=";
    const bool ne = op == "<>" || op == "!=";
    // In SQL, x = NULL is not true for any x, so a comparison with a literal NULL is rewritten to
    // IS NULL or IS NOT NULL. With NULL on both sides "=" gives (NULL IS NULL), which is true. A
    // variable holding null is not a literal and takes the ordinary path.
    if ((eq || ne) && (right.nullLiteral || left.nullLiteral)) {
        const SqlExpr& other = right.nullLiteral ? left : right;
        return "(" + other.sql + (eq ? " IS NULL)" : " IS NOT NULL)");
    }
    std::string l = left.sql, r = right.sql;
    if (left.type.isDate() && right.type.isString()) r = asDateOperand(right);
    if (right.type.isDate() && left.type.isString()) l = asDateOperand(left);
    // Exact values are stored as counts, so their raw SQL can't be compared across scales: 3.50 at
    // scale 2 is 350, and against the integer 3 it needs 3 * 100 on the other side.
    if (left.type.isExact() || right.type.isExact()) {
        const std::vector<std::string> aligned = alignNumbers({&left, &right});
        l = aligned[0];
        r = aligned[1];
    }
    std::string sqlOp(op);
    // SQLite has no !< or !>, so they become the opposite inequality, and != is written in its
    // standard form.
    if (op == "!=") sqlOp = "<>";
    if (op == "!<") sqlOp = ">=";
    if (op == "!>") sqlOp = "<=";
    return "(" + l + " " + sqlOp + " " + r + ")";
}

// Gives one SQL text per operand, in the same order, all on a common footing. The first pass finds
// the largest scale, the first exact type and whether a float takes part; the second rewrites each
// operand. Without an exact operand nothing is changed.
std::vector<std::string> Translator::alignNumbers(const std::vector<const SqlExpr*>& operands)
{
    const SqlExpr* exact = nullptr;
    bool anyFloat = false;
    int scale = 0;
    for (const SqlExpr* e : operands) {
        // The first exact operand lends its type to string literals, which have no scale of their
        // own.
        if (e->type.isExact() && !exact) exact = e;
        anyFloat = anyFloat || e->type.isFloat();
        scale = std::max(scale, e->type.scaleOf());
    }
    std::vector<std::string> out;
    for (const SqlExpr* e : operands) {
        if (!exact || e->nullLiteral) {
            out.push_back(e->sql);
        } else if (e->stringLiteral) {  // '12.50' compared with money: the literal as a count
            const SqlValue v = convertValue(SqlValue::ofText(e->literal), makeType(BaseType::VarChar), exact->type);
            // Beside a float the literal is written as a plain number. Otherwise its count has the
            // scale of the first exact operand and may still need raising to the common one.
            out.push_back(anyFloat ? formatNumber(v, exact->type) : scaledSql(SqlExpr{std::to_string(v.integer), exact->type}, scale));
        } else if (anyFloat) {
            // One float among the operands turns the exact ones back into real values, because a
            // float is not held as a count.
            out.push_back(realSql(*e));
        } else if (e->type.isInteger() || e->type.isExact()) {
            out.push_back(scaledSql(*e, scale));
        } else {
            out.push_back(e->sql);
        }
    }
    return out;
}

// Reads one value and whatever test follows it. If no test follows, the value is returned
// untouched, so callers may use this path for plain expressions.
SqlExpr Translator::predicate(std::size_t& pos, const Scope& scope)
{
    if (toks_[pos].is("exists")) {
        ++pos;
        if (!toks_[pos].isOp("(") || !toks_[pos + 1].is("select")) syntax(pos);
        const std::size_t close = matchingParen(pos);
        // The current scope is passed as the parent, which lets the inner select refer to columns
        // of the outer query.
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
    // p looks past a possible "not" while pos stays put. The word is consumed only when like,
    // between or in follows it.
    std::size_t p = pos;
    if (toks_[p].is("not") && (toks_[p + 1].is("like") || toks_[p + 1].is("between") || toks_[p + 1].is("in"))) {
        negate = true;
        ++p;
    }
    const std::string notText = negate ? "NOT " : "";
    if (toks_[p].is("like")) {
        pos = p + 1;
        SqlExpr pattern = additive(pos, scope);
        // SQLite's LIKE has no character sets, but GLOB does, so a literal pattern with "[" is
        // rewritten: % becomes *, _ becomes ?, and a literal * or ? is put in brackets to lose its
        // special meaning. '[ab]%*' turns into '[ab]*[*]'.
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
        // Bounds are read with additive, which stops at "and". Reading them with expression would
        // swallow the "and" that separates them as a logical operator.
        SqlExpr lo = additive(pos, scope);
        expect(pos, "and");
        SqlExpr hi = additive(pos, scope);
        std::string v = left.sql, l = lo.sql, h = hi.sql;
        if (left.type.isDate()) {
            if (lo.type.isString()) l = asDateOperand(lo);
            if (hi.type.isString()) h = asDateOperand(hi);
        }
        if (left.type.isExact() || lo.type.isExact() || hi.type.isExact()) {
            // All three are aligned in one call, because aligning the bounds in separate pairs
            // could leave the value at two different scales.
            const std::vector<std::string> aligned = alignNumbers({&left, &lo, &hi});
            v = aligned[0], l = aligned[1], h = aligned[2];
        }
        out.sql = "(" + v + " " + notText + "BETWEEN " + l + " AND " + h + ")";
        return out;
    }
    if (toks_[p].is("in")) {
        pos = p + 1;
        if (!toks_[pos].isOp("(")) syntax(pos);
        const std::size_t close = matchingParen(pos);
        // A select in the parentheses is translated as a subquery with this scope as its parent;
        // anything else is read as a list of values.
        if (toks_[pos + 1].is("select")) {
            SelectPlan sub = select(pos + 1, close, &scope);
            out.sql = "(" + left.sql + " " + notText + "IN (" + sub.sql + "))";
            pos = close + 1;
            return out;
        }
        ++pos;
        std::vector<SqlExpr> items;
        // Notes whether the left side or any item is exact, since then the whole list must be
        // brought to one scale.
        bool exact = left.type.isExact();
        while (true) {
            items.push_back(additive(pos, scope));
            exact = exact || items.back().type.isExact();
            if (toks_[pos].isOp(",")) { ++pos; continue; }
            break;
        }
        // The list must end exactly at the matching parenthesis, so a stray token after an item is
        // a syntax error. An empty list fails earlier, when additive finds no operand.
        if (pos != close) syntax(pos);
        pos = close + 1;
        std::vector<const SqlExpr*> operands{&left};
        // Pointers are taken only once the list is complete, as growth of items would have moved
        // its elements.
        for (const SqlExpr& item : items) operands.push_back(&item);
        std::vector<std::string> sqls;
        for (const SqlExpr* o : operands) sqls.push_back(o->sql);
        if (exact) sqls = alignNumbers(operands);
        std::string list;
        // Entry 0 is the left side, so the text at i belongs to items[i - 1].
        for (std::size_t i = 1; i < sqls.size(); ++i) {
            std::string s = sqls[i];
            if (left.type.isDate() && items[i - 1].type.isString()) s = asDateOperand(items[i - 1]);
            list += (list.empty() ? "" : ", ") + s;
        }
        out.sql = "(" + sqls[0] + " " + notText + "IN (" + list + "))";
        return out;
    }
    // No "not" may stand before "is", so this test reads at pos and not at p; the "not" of "is not
    // null" is handled after it.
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

// The bitwise operators &, | and ^ share one level with + and -, and all group from left to right.
SqlExpr Translator::additive(std::size_t& pos, const Scope& scope)
{
    SqlExpr left = multiplicative(pos, scope);
    while (toks_[pos].isOp("+") || toks_[pos].isOp("-") || toks_[pos].isOp("&") || toks_[pos].isOp("|") ||
           toks_[pos].isOp("^")) {
        const std::string op = toks_[pos++].text;
        SqlExpr right = multiplicative(pos, scope);
        SqlExpr out;
        out.aggregate = left.aggregate || right.aggregate;
        // One string or binary operand is enough to make "+" a concatenation. The result is binary
        // only when both are; a mixed pair gives varchar.
        const bool stringy = left.type.isString() || right.type.isString() || left.type.isBinary() || right.type.isBinary();
        if (op == "+" && stringy) {
            rejectStringAndNumber(left, right);
            const bool binary = left.type.isBinary() && right.type.isBinary();
            out.sql = "(" + left.sql + " || " + right.sql + ")";
            out.type = binary ? makeType(BaseType::VarBinary, true, std::min(kMaxVarLength, left.type.length + right.type.length))
                              : varcharOf(left.type.length + right.type.length, left.type.nullable || right.type.nullable);
            // SQLite's || yields text even for two blobs, so a binary result is cast back.
            if (binary) out.sql = "CAST(" + out.sql + " AS BLOB)";
        } else if (op == "^") {
            // SQLite has no exclusive-or operator, so it is built as (a | b) - (a & b): for 6 and
            // 3 that is 7 - 2 = 5. Each operand appears twice in the text, which works with bound
            // values because their parameters are numbered.
            out.sql = "((" + left.sql + " | " + right.sql + ") - (" + left.sql + " & " + right.sql + "))";
            out.type = promote(left.type, right.type);
        } else if (op == "+" || op == "-") {
            out = arithmetic(left, op, right);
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
    // "*=" is an outer join, never a product.
    while ((toks_[pos].isOp("*") && !toks_[pos + 1].isOp("=")) || toks_[pos].isOp("/") || toks_[pos].isOp("%")) {
        const std::string op = toks_[pos++].text;
        SqlExpr right = unary(pos, scope);
        left = arithmetic(left, op, right);
    }
    return left;
}

// Chooses between SQLite's own operators and the exact function. Float results, and operands that
// are not numbers, use the plain operator with exact values turned into real ones first.
SqlExpr Translator::arithmetic(const SqlExpr& left, const std::string& op, const SqlExpr& right)
{
    SqlExpr out;
    out.aggregate = left.aggregate || right.aggregate;
    out.type = arithmeticType(left.type, op, right.type);
    // A NULL literal counts as a number, so it doesn't push an integer or exact expression onto
    // the plain operator path.
    const bool numeric = (left.type.isNumeric() || left.nullLiteral) && (right.type.isNumeric() || right.nullLiteral);
    if (!numeric || out.type.isFloat()) {
        out.sql = "(" + realSql(left) + " " + op + " " + realSql(right) + ")";
        return out;
    }
    // Integers and exact numbers: computed exactly, with Sybase's overflow and divide-by-zero errors.
    const int limit = out.type.isDecimal() ? out.type.precision : out.type.isMoney() ? -1 : 0;
    // The arguments are the operator, each operand followed by its scale, the result scale and the
    // limit. The limit is the precision for numeric, -1 for money and 0 for integers. For a
    // numeric(5,2) plus b numeric(4,1) the call is tdsl_arith('+', a, 2, b, 1, 2, 6).
    out.sql = "tdsl_arith('" + op + "', " + left.sql + ", " + std::to_string(std::max(0, left.type.scaleOf())) + ", " +
              right.sql + ", " + std::to_string(std::max(0, right.type.scaleOf())) + ", " +
              std::to_string(std::max(0, out.type.scaleOf())) + ", " + std::to_string(limit) + ")";
    return out;
}

SqlExpr Translator::unary(std::size_t& pos, const Scope& scope)
{
    if (toks_[pos].isOp("-") || toks_[pos].isOp("+") || toks_[pos].isOp("~")) {
        const std::string op = toks_[pos++].text;
        const Token& next = toks_[pos];
        // A minus in front of a number literal is folded into it, so that the type is chosen from
        // the signed value. When *, / or % follows, the general path below is used and gives (-2)
        // for -2.
        if (op == "-" && (next.kind == TokKind::Integer || next.kind == TokKind::Decimal || next.kind == TokKind::Money) &&
            !toks_[pos + 1].isOp("*") && !toks_[pos + 1].isOp("/") && !toks_[pos + 1].isOp("%")) {
            ++pos;
            return numberLiteral(next, true);
        }
        SqlExpr e = unary(pos, scope);
        // A leading plus changes nothing, so the operand keeps its column link.
        if (op == "+") return e;
        e.sql = "(" + op + e.sql + ")";
        // A negated column is a computed value, so its links to column and table are cleared.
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
        // The flag and the raw text stay with the expression so that comparisons and storage can
        // convert the literal during translation.
        e.stringLiteral = true;
        e.literal = t.text;
        ++pos;
        return e;
    case TokKind::Integer: case TokKind::Decimal: case TokKind::Money:
        ++pos;
        return numberLiteral(t, false);
    case TokKind::Binary:
        e.sql = blobLiteral(t.text);
        e.type = makeType(BaseType::VarBinary, false, std::max<std::int32_t>(1, static_cast<std::int32_t>(t.text.size())));
        ++pos;
        return e;
    case TokKind::Variable: {
        auto v = env_.variable(t.text);
        if (!v) throw SqlError(Msg::VariableUndeclared, {t.text});
        // The value is taken at the time of translation and bound as a parameter, so text from a
        // variable does not become part of the SQL.
        e.sql = bindValue(v->second);
        e.type = v->first;
        // A variable may hold null whatever its declared type says.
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
            // A "(" before select opens a scalar subquery. Otherwise a full expression is read, so
            // conditions may stand in parentheses too.
            if (toks_[pos + 1].is("select")) return subquery(pos, scope);
            ++pos;
            SqlExpr inner = expression(pos, scope);
            expect(pos, ")");
            // Only the text changes. Type, literal flags and column link survive the parentheses,
            // so ('abc') is still treated as a string literal.
            inner.sql = "(" + inner.sql + ")";
            return inner;
        }
        syntax(pos);
    case TokKind::Ident:
        if (t.is("null")) {
            e.sql = "NULL";
            // The int type is only a placeholder. Code that treats numbers specially tests this
            // flag to tell NULL from a real integer.
            e.nullLiteral = true;
            e.type = makeType(BaseType::Int, true);
            ++pos;
            return e;
        }
        if (t.is("case")) return caseExpr(pos, scope);
        // A word followed by "(" is taken as a function call before the keyword test below can
        // refuse it.
        if (toks_[pos + 1].isOp("(")) return function(pos, scope);
        if (isStatementKeyword(t) || isOneOf(t, kClauseWords)) syntax(pos);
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
    // The value takes the type of the first selected column. It is marked nullable because a
    // scalar subquery that finds no row yields NULL.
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
    // With an operand after "case" each WHEN is compared with it; without one each WHEN is a
    // condition of its own. SQLite has both forms, so the shape carries over.
    if (!toks_[pos].is("when")) e.sql += " " + expression(pos, scope).sql;
    std::vector<std::pair<std::string, SqlExpr>> branches;  // "WHEN cond THEN" or "ELSE", and the value
    auto addBranch = [&](std::string head, SqlExpr value) {
        e.aggregate = e.aggregate || value.aggregate;
        // NULL branches are left out of the type decision. The first other branch sets the type,
        // and later numbers can raise it; a later value of another kind does not change it.
        if (!value.nullLiteral) {
            // Numbers of different types give the higher type, as in arithmetic.
            e.type = !typed ? value.type : e.type.isNumeric() && value.type.isNumeric() ? promote(e.type, value.type) : e.type;
            typed = true;
        }
        branches.emplace_back(std::move(head), std::move(value));
    };
    while (toks_[pos].is("when")) {
        ++pos;
        SqlExpr cond = expression(pos, scope);
        expect(pos, "then");
        e.aggregate = e.aggregate || cond.aggregate;
        addBranch(" WHEN " + cond.sql + " THEN ", expression(pos, scope));
    }
    if (toks_[pos].is("else")) {
        ++pos;
        addBranch(" ELSE ", expression(pos, scope));
    }
    expect(pos, "end");
    // Text is assembled only now because the final type depends on all the branches. If one gives
    // the int 1 and another a numeric of scale 2, the int must be converted to the count 100 to
    // mean the same.
    for (const auto& [head, value] : branches) e.sql += head + sameFooting(value, e.type);
    e.sql += " END";
    // With NULL in every branch there was nothing to take a type from, so int is used.
    if (!typed) e.type = makeType(BaseType::Int);
    e.type.nullable = true;
    // The type came from the first string branch, and a later one may be longer, so the longest
    // length is assumed.
    if (e.type.base == BaseType::VarChar) e.type.length = kMaxVarLength;
    return e;
}

// Converts a CASE value when its stored form would differ from that of the result, which takes two
// numeric types of which at least one is exact. A difference in precision alone is ignored, since
// the count at a given scale is the same.
std::string Translator::sameFooting(const SqlExpr& e, const TypeInfo& type)
{
    const bool differs = e.type.base != type.base || e.type.scale != type.scale;
    if (e.nullLiteral || !differs || !type.isNumeric() || !e.type.isNumeric() || !(type.isExact() || e.type.isExact())) {
        return e.sql;
    }
    return convSql(e.sql, e.type, type, "-1", false);
}

SqlExpr Translator::columnRef(std::size_t& pos, const Scope& scope)
{
    std::vector<std::string> parts{toks_[pos++].text};
    // Any number of qualifiers may be read, but only the one right before the column name is used
    // in the search.
    while (toks_[pos].isOp(".") && toks_[pos + 1].kind == TokKind::Ident) {
        parts.push_back(toks_[pos + 1].text);
        pos += 2;
    }
    const std::string& name = parts.back();
    const std::string qualifier = parts.size() >= 2 ? parts[parts.size() - 2] : std::string();
    // The search goes from the innermost select outwards and stops at the first scope that has the
    // column, so an inner column hides an outer one of the same name.
    for (const Scope* s = &scope; s; s = s->parent) {
        const ScopeTable* found = nullptr;
        const ColumnInfo* column = nullptr;
        // A qualifier is first matched with its exact case and only then without regard to case.
        // This keeps the aliases A and a apart when both are present.
        for (bool exact : {true, false}) {
            for (const ScopeTable& st : s->tables) {
                if (!qualifier.empty()) {
                    const bool match = exact ? (st.alias == qualifier || st.info.name == qualifier)
                                             : (iequals(st.alias, qualifier) || iequals(st.info.name, qualifier));
                    if (!match) continue;
                }
                const ColumnInfo* c = st.info.column(name);
                if (!c) continue;
                // Two tables of one scope offering the name is an error; the choice is not made by
                // their order.
                if (found && found != &st) throw SqlError(Msg::AmbiguousColumn, {name});
                found = &st;
                column = c;
            }
            if (found) break;
        }
        if (found) {
            SqlExpr e;
            // The table's alias and the column's stored name are written, whatever spelling the
            // query used. This matches tableRefSql, which gives each table its alias.
            e.sql = quoteIdent(found->alias) + "." + quoteIdent(column->name);
            e.type = column->type;
            // These point into the scope's own tables, so the result must not outlive the scope or
            // a reallocation of its table list.
            e.table = found;
            e.column = column;
            return e;
        }
    }
    throw SqlError(Msg::InvalidColumn, {name});
}

// Gives SQL for a value about to be written to a column of the target type. Literals are converted
// during translation and written out by kind; other expressions are passed through when their form
// already fits, or converted by tdsl_conv when the statement runs.
std::string Translator::convertForStorage(const SqlExpr& e, const TypeInfo& target)
{
    if (e.nullLiteral) return "NULL";
    if (e.stringLiteral) {
        const SqlValue v = convertValue(SqlValue::ofText(e.literal), makeType(BaseType::VarChar), target, -1, true);
        switch (v.kind) {
        case SqlValue::Kind::Integer: return std::to_string(v.integer);
        case SqlValue::Kind::Real: return formatNumber(v, makeType(BaseType::Float));
        case SqlValue::Kind::Text: return quoteText(v.bytes);
        case SqlValue::Kind::Blob: return blobLiteral(v.bytes);
        case SqlValue::Kind::Null: return "NULL";
        }
    }
    // Equal base types suffice only for types not marked as sized, where a length may still have
    // to be applied. For decimals the scale must match and the precision must not shrink:
    // numeric(5,2) goes into numeric(8,2) as it is, but into numeric(8,3) it needs a new count.
    if (e.type.base == target.base && !typeFacts(target.base).sized &&
        (!target.isDecimal() || (e.type.scale == target.scale && e.type.precision <= target.precision))) {
        return e.sql;
    }
    return convSql(e.sql, e.type, target, "-1", true);
}

std::string tableRefSql(const ScopeTable& st)
{
    // The schema is left out for main. The alias is written even when it equals the table name,
    // because column references are qualified with it.
    return (st.info.schema == "main" ? "" : quoteIdent(st.info.schema) + ".") + quoteIdent(st.info.name) + " AS " +
           quoteIdent(st.alias);
}

// Maps a name as written to the SQLite schema and the table name to look up there. It does not
// check that the table exists; resolveTable does that.
std::pair<std::string, std::string> locateTable(TranslateEnv& env, const TableName& name)
{
    const std::string current = env.databaseName();
    // When tempdb is itself the current database its tables are in main, otherwise in the schema
    // named after it.
    const std::string tempSchema = iequals(current, kTempdb) ? "main" : std::string(kTempdb);
    std::string database = name.database;
    // Naming the current database is the same as naming none, so the cases below treat both alike.
    if (!database.empty() && iequals(database, current)) database.clear();
    if (!name.name.empty() && name.name.front() == '#') {
        // A # table may be qualified with tempdb or the current database. Any other database is
        // refused, because these tables are looked up only in the temp schema.
        if (!database.empty() && !iequals(database, kTempdb)) throw SqlError(Msg::UnknownObject, {database + ".." + name.name});
        return {tempSchema, env.tempTableName(name.name)};
    }
    if (database.empty()) return {"main", name.name};
    if (iequals(database, "master")) return {std::string(kMasterSchema), name.name};
    if (iequals(database, kTempdb)) return {tempSchema, name.name};
    throw SqlError(Msg::UnknownObject, {database + ".." + name.name});
}

// Finds the table's description and settles the alias by which columns will refer to it. A table
// that isn't found raises UnknownObject with the name as written.
ScopeTable Translator::resolveTable(const TableName& name, std::string alias)
{
    const std::string current = env_.databaseName();
    const auto [schema, realName] = locateTable(env_, name);
    auto info = findTable(env_.db(), schema, realName);
    // These three system tables can be read without a prefix from any database, so a miss in the
    // current one is retried in the master schema. In master itself the first lookup has already
    // covered them.
    if (!info && schema == "main" && current != "master") {
        if (iequals(name.name, "sysdatabases") || iequals(name.name, "syslogins") || iequals(name.name, "sysxacts")) {
            info = findTable(env_.db(), kMasterSchema, name.name);
        }
    }
    if (!info) throw SqlError(Msg::UnknownObject, {name.name});
    ScopeTable st;
    // Without an alias a # table keeps the name the query uses, so that #t.col still matches
    // although the real name may differ. info->name has to be read here, before the next statement
    // moves info away.
    st.alias = !alias.empty() ? std::move(alias) : name.name.front() == '#' ? name.name : info->name;
    st.info = std::move(*info);
    return st;
}

// Translates the tokens from pos up to end, adds each listed table to the scope and gives the SQL
// for the FROM list. A nonzero skipTargetId names a table that is left out where it appears
// without an alias, so the text can be empty.
std::string Translator::fromClause(std::size_t pos, std::size_t end, Scope& scope, std::int32_t skipTargetId)
{
    // columnRef hands out pointers to elements of this vector, and growth would move them, so room
    // for 16 more tables is reserved first.
    scope.tables.reserve(scope.tables.size() + 16);
    std::string sql;
    auto tableRef = [&](std::string& out) -> bool {
        // Only table names are accepted in the list; a select in parentheses is a syntax error
        // here.
        if (toks_[pos].isOp("(")) syntax(pos);
        TableName tn = parseTableName(toks_, pos);
        std::string alias;
        if (toks_[pos].is("as")) ++pos;
        if (pos < end && toks_[pos].kind == TokKind::Ident && !isOneOf(toks_[pos], kNotAlias) &&
            !isStatementKeyword(toks_[pos])) {
            alias = toks_[pos++].text;
        }
        while (pos < end && (toks_[pos].is("holdlock") || toks_[pos].is("noholdlock") || toks_[pos].is("shared"))) ++pos;
        // Lock words and an index hint are read past and do not reach the SQL.
        if (pos < end && toks_[pos].isOp("(") && toks_[pos + 1].is("index")) pos = matchingParen(pos) + 1;
        ScopeTable st = resolveTable(tn, alias);
        if (skipTargetId != 0 && alias.empty() && st.info.id == skipTargetId) return false;
        // The text must be made before st is moved into the scope on the next step.
        out = tableRefSql(st);
        scope.tables.push_back(std::move(st));
        return true;
    };
    while (pos < end) {
        std::string item;
        const bool added = tableRef(item);
        while (pos < end && (toks_[pos].is("join") || toks_[pos].is("inner") || toks_[pos].is("left") ||
                             toks_[pos].is("right") || toks_[pos].is("cross") || toks_[pos].is("full"))) {
            std::string kind;
            // Gathers the words before "join", so "left outer join u" gives " left outer JOIN "
            // and the table. Running out of tokens without finding "join" is a syntax error.
            while (!toks_[pos].is("join")) {
                kind += toks_[pos].text + " ";
                ++pos;
                if (pos >= end) syntax(pos);
            }
            ++pos;
            std::string joined;
            // The table to be skipped can't stand on the right of a join, since the join would be
            // left without its second side.
            if (!tableRef(joined)) syntax(pos);
            item += " " + kind + "JOIN " + joined;
            if (toks_[pos].is("on")) {
                ++pos;
                // The joined table is already in the scope, so the condition can refer to it and
                // to the tables listed before it.
                SqlExpr cond = expression(pos, scope);
                item += " ON " + cond.sql;
            }
        }
        if (added) sql += (sql.empty() ? "" : ", ") + item;
        if (pos < end && toks_[pos].isOp(",")) { ++pos; continue; }
        // Whatever remains that is neither a join nor a comma is an error and is not dropped
        // silently.
        if (pos < end) syntax(pos);
    }
    return sql;
}

}  // namespace tdslite::engine
