// Sybase built-in functions and aggregates in SQLite terms.
#include <algorithm>
#include <array>

#include "engine/Exact.h"
#include "engine/Messages.h"
#include "engine/Sqlite.h"
#include "engine/Translator.h"

namespace tdslite::engine {
namespace {

// Length given to a convert or cast target whose type takes a length but was written without one,
// and also the declared length of a datename() result.
constexpr std::int32_t kDefaultConvertLength = 30;
constexpr std::int32_t kNameLength = 30;
constexpr std::int32_t kTextPointerSize = 16;
// Upper bound for the character results computed below, and the length used where the argument is
// not a string and so has no length to pass on.
constexpr std::int32_t kMaxVarLength = 255;

// Date parts as datepart() and friends name them, with SQLite's strftime form.
struct DatePartName {
    std::string_view name;
    std::string_view abbreviation;
    std::string_view canonical;
};
// A part matches by its name or its abbreviation, and the canonical word is what goes, quoted,
// into the tdsl_ date calls. Both "yy" and "year" reach them as 'year'.
constexpr std::array kDateParts{
    DatePartName{"year", "yy", "year"},           DatePartName{"quarter", "qq", "quarter"},
    DatePartName{"month", "mm", "month"},         DatePartName{"dayofyear", "dy", "dayofyear"},
    DatePartName{"day", "dd", "day"},             DatePartName{"week", "wk", "week"},
    DatePartName{"weekday", "dw", "weekday"},     DatePartName{"hour", "hh", "hour"},
    DatePartName{"minute", "mi", "minute"},       DatePartName{"second", "ss", "second"},
    DatePartName{"millisecond", "ms", "millisecond"},
};

// Turns the first argument of a date function into its canonical word, or throws a syntax error
// with the word as written. The returned view points into the constant table, so it outlives the
// token.
std::string_view datePart(const Token& t)
{
    for (const DatePartName& p : kDateParts) {
        if (t.is(p.name) || t.is(p.abbreviation)) return p.canonical;
    }
    // The part may also be written as a quoted string, so 'mm' is compared by its text and gives
    // "month" as the bare word does.
    if (t.kind == TokKind::String) {
        for (const DatePartName& p : kDateParts) {
            if (iequals(t.text, p.name) || iequals(t.text, p.abbreviation)) return p.canonical;
        }
    }
    throw SqlError(Msg::Syntax, {t.text});
}

// Every built-in function Translator::function knows.
constexpr std::array<std::string_view, 50> kFunctionNames{
    "abs",       "ascii",      "avg",        "cast",        "ceiling",  "char",      "char_length", "charindex",
    "col_name",  "convert",    "count",      "datalength",  "dateadd",  "datediff",  "datename",    "datepart",
    "db_id",     "db_name",    "floor",      "getdate",     "host_name", "isnull",   "left",        "len",
    "lower",     "ltrim",      "max",        "min",         "object_id", "object_name", "patindex", "power",
    "replicate", "reverse",    "right",      "round",       "rtrim",    "sign",      "soundex",     "space",
    "str",       "stuff",      "substring",  "sum",         "suser_id", "suser_name", "textptr",    "upper",
    "user_id",   "user_name",
};

}  // namespace

// The list behind this test and the branches of Translator::function must stay in step. A name
// that is listed but has no branch ends in the UnknownFunction error there, so a new function
// needs an entry in both places.
bool isBuiltinFunction(std::string_view name)
{
    return iequalsAny(name, kFunctionNames);
}

// Translates one call. On entry pos stands on the function name, on return just past the closing
// parenthesis. The branches fill in the SQL text, the result type and the aggregate flag. Since
// they are tried in order, a branch that handles just some forms of a name must come before the
// one that takes the rest, as with db_name.
SqlExpr Translator::function(std::size_t& pos, const Scope& scope)
{
    const Token& nameTok = toks_[pos];
    const std::string name = nameTok.text;
    // The caller must have seen that "(" follows the name, because the token is skipped here
    // without a check.
    pos += 2;  // name and "("
    auto is = [&](std::string_view n) { return iequals(name, n); };
    SqlExpr e;
    // Reads the remaining arguments and the closing parenthesis, so pos must stand after "(" or
    // after whatever the branch has read itself. A count that differs from the expected one is a
    // syntax error, and kAny turns that check off.
    auto args = [&](std::size_t count) {
        std::vector<SqlExpr> list;
        while (!toks_[pos].isOp(")")) {
            list.push_back(expression(pos, scope));
            if (toks_[pos].isOp(",")) ++pos;
            else if (!toks_[pos].isOp(")")) syntax(pos);
        }
        ++pos;
        if (count != static_cast<std::size_t>(-1) && list.size() != count) {
            throw SqlError(Msg::Syntax, {name});
        }
        // An aggregate inside an argument marks the whole call, so abs(sum(x)) still makes the
        // select a grouped one.
        for (const SqlExpr& a : list) e.aggregate = e.aggregate || a.aggregate;
        return list;
    };
    constexpr std::size_t kAny = static_cast<std::size_t>(-1);

    // Aggregates.
    if (is("count") || is("sum") || is("avg") || is("min") || is("max")) {
        std::string distinct;
        if (toks_[pos].is("distinct")) { distinct = "DISTINCT "; ++pos; }
        // Handled before the general path because "*" is not an expression. The result counts rows
        // and cannot be null, so the type stays a plain int.
        if (is("count") && toks_[pos].isOp("*") && toks_[pos + 1].isOp(")")) {
            pos += 2;
            e.sql = "count(*)";
            e.type = makeType(BaseType::Int);
            e.aggregate = true;
            return e;
        }
        SqlExpr a = expression(pos, scope);
        expect(pos, ")");
        e.aggregate = true;
        if (is("count")) {
            e.sql = "count(" + distinct + a.sql + ")";
            e.type = makeType(BaseType::Int);
            return e;
        }
        e.type = a.type;
        // A total needs more room than its operand. Integer types widen to int, money types to
        // money, and a numeric(8,2) gets the maximum precision while keeping scale 2. Other types
        // are refused, whereas min and max skip this and keep the operand's type.
        if (is("sum") || is("avg")) {
            if (a.type.isInteger()) e.type = makeType(BaseType::Int);
            else if (a.type.isMoney()) e.type = makeType(BaseType::Money);
            else if (a.type.isDecimal()) e.type = makeDecimal(a.type.base, kMaxPrecision, a.type.scale);
            else if (a.type.isFloat()) e.type = makeType(BaseType::Float);
            else throw SqlError(Msg::Syntax, {name});
        }
        // Over no rows these four give NULL even when the operand cannot be null. Count has
        // already returned by now.
        e.type.nullable = true;
        std::string fn = is("sum") ? "sum" : is("avg") ? "avg" : is("min") ? "min" : "max";
        e.sql = fn + "(" + distinct + a.sql + ")";
        // The sum of integers is an int: a total beyond int is an overflow (3606).
        if (is("sum") && a.type.isInteger()) e.sql = "tdsl_arith('+', " + e.sql + ", 0, 0, 0, 0, 0)";
        // SQLite's avg() gives a floating value, and the cast drops its fraction: the average of 1
        // and 2 is 1.5 and becomes 1.
        if (is("avg") && a.type.isInteger()) e.sql = "CAST(" + e.sql + " AS INTEGER)";
        // Exact values are held as integers scaled by a power of ten, so their average must be a
        // whole number again. With scale 2, 1.00 and 1.01 are 100 and 101; the average 100.5
        // rounds to 101, which reads as 1.01.
        if (is("avg") && a.type.isExact()) e.sql = "CAST(round(" + e.sql + ") AS INTEGER)";
        return e;
    }
    // convert(type, value [, style]) and cast(value as type).
    auto targetType = [&] {
        // parseTypeName moves pos, so the start is kept to see whether "(" came right after the
        // type name. varchar(10) keeps its 10, while a bare varchar gets the default length.
        const std::size_t typePos = pos;
        TypeInfo target = parseTypeName(toks_, pos);
        if (typeFacts(target.base).sized && !toks_[typePos + 1].isOp("(")) target.length = kDefaultConvertLength;
        return target;
    };
    if (is("convert") || is("cast")) {
        TypeInfo target;
        SqlExpr value;
        // Stands for "no style given". Cast has no syntax for a style and so passes this value on.
        std::string style = "-1";
        if (is("convert")) {
            target = targetType();
            expect(pos, ",");
            value = expression(pos, scope);
            if (toks_[pos].isOp(",")) {
                ++pos;
                style = expression(pos, scope).sql;
            }
        } else {
            value = expression(pos, scope);
            expect(pos, "as");
            target = targetType();
        }
        expect(pos, ")");
        // This branch reads its arguments itself instead of through args(), so the aggregate flag
        // has to be carried over by hand.
        e.aggregate = value.aggregate;
        target.nullable = value.type.nullable || value.nullLiteral;
        e.type = target;
        e.sql = convSql(value.sql, value.type, target, style, false);
        return e;
    }
    if (is("datepart") || is("datename") || is("dateadd") || is("datediff")) {
        // The part is a keyword and not an expression, so it is taken off before args() reads the
        // rest. That leaves one argument for datepart and datename and two for the others:
        // dateadd(mm, 1, d) becomes tdsl_dateadd('month', 1, d).
        const std::string part(datePart(toks_[pos++]));
        expect(pos, ",");
        auto rest = args(is("datepart") || is("datename") ? 1 : 2);
        // Strings used as dates go through asDateOperand first, while other operands keep their
        // SQL as it is.
        auto dateArg = [&](const SqlExpr& a) {
            if (a.stringLiteral || a.type.isString()) return asDateOperand(a);
            return a.sql;
        };
        if (is("datepart")) {
            e.sql = "tdsl_datepart('" + part + "', " + dateArg(rest[0]) + ")";
            e.type = makeType(BaseType::Int, true);
        } else if (is("datename")) {
            e.sql = "tdsl_datename('" + part + "', " + dateArg(rest[0]) + ")";
            e.type = makeType(BaseType::VarChar, true, kDefaultConvertLength);
        } else if (is("dateadd")) {
            e.sql = "tdsl_dateadd('" + part + "', " + rest[0].sql + ", " + dateArg(rest[1]) + ")";
            e.type = makeType(BaseType::DateTime, true);
        } else {
            e.sql = "tdsl_datediff('" + part + "', " + dateArg(rest[0]) + ", " + dateArg(rest[1]) + ")";
            e.type = makeType(BaseType::Int, true);
        }
        return e;
    }
    if (is("getdate")) {
        args(0);
        e.sql = "tdsl_getdate()";
        e.type = makeType(BaseType::DateTime);
        return e;
    }
    if (is("isnull")) {
        auto a = args(2);
        // The first argument decides the type, unless it is a bare NULL, which has no type of its
        // own to offer.
        e.type = a[0].nullLiteral ? a[1].type : a[0].type;
        e.sql = "ifnull(" + a[0].sql + ", " + sameFooting(a[1], e.type) + ")";
        // The result can be null just when the replacement can, whatever the first argument is.
        e.type.nullable = a[1].type.nullable || a[1].nullLiteral;
        return e;
    }
    if (is("datalength")) {
        auto a = args(1);
        const TypeFacts& f = typeFacts(a[0].type.base);
        // SQLite's length() counts characters in text but bytes in a blob, hence the cast. Other
        // types have a fixed size, which is written in as a constant; the CASE keeps NULL for a
        // null value.
        if (a[0].type.isString() || a[0].type.isBinary() || f.sized) {
            e.sql = "length(CAST(" + a[0].sql + " AS BLOB))";
        } else {
            e.sql = "CASE WHEN " + a[0].sql + " IS NULL THEN NULL ELSE " + std::to_string(f.length) + " END";
        }
        e.type = makeType(BaseType::Int, true);
        return e;
    }
    if (is("upper") || is("lower") || is("ltrim") || is("rtrim")) {
        auto a = args(1);
        e.sql = std::string(is("upper") ? "upper" : is("lower") ? "lower" : is("ltrim") ? "ltrim" : "rtrim") + "(" + a[0].sql + ")";
        // A string that trims down to nothing becomes NULL instead of an empty string, so the
        // result is nullable whatever the argument.
        if (is("ltrim") || is("rtrim")) e.sql = "nullif(" + e.sql + ", '')";
        e.type = makeType(BaseType::VarChar, true, a[0].type.isString() ? a[0].type.length : kMaxVarLength);
        return e;
    }
    if (is("substring")) {
        auto a = args(3);
        e.sql = "substr(" + a[0].sql + ", " + a[1].sql + ", " + a[2].sql + ")";
        e.type = makeType(a[0].type.isBinary() ? BaseType::VarBinary : BaseType::VarChar, true,
                          a[0].type.isLob() ? kMaxVarLength : a[0].type.length);
        return e;
    }
    if (is("charindex") || is("patindex")) {
        auto a = args(2);
        // The operands swap places for instr(), which takes the searched string first:
        // charindex('b', 'abc') becomes instr('abc', 'b') and gives 2. tdsl_patindex keeps the
        // order as written.
        e.sql = is("charindex") ? "instr(" + a[1].sql + ", " + a[0].sql + ")"
                                : "tdsl_patindex(" + a[0].sql + ", " + a[1].sql + ")";
        e.type = makeType(BaseType::Int, true);
        return e;
    }
    if (is("left") || is("right") || is("reverse") || is("soundex") || is("stuff")) {
        auto a = args(is("reverse") || is("soundex") ? 1 : is("stuff") ? 4 : 2);
        std::string list;
        for (const SqlExpr& x : a) list += (list.empty() ? "" : ", ") + x.sql;
        e.sql = "tdsl_" + std::string(is("left") ? "left" : is("right") ? "right" : is("reverse") ? "reverse"
                                      : is("soundex") ? "soundex" : "stuff") + "(" + list + ")";
        std::int32_t length = a[0].type.isString() ? a[0].type.length : kMaxVarLength;
        // The result can grow by the inserted text, so its length is added: varchar(10) with a
        // varchar(5) replacement gives 15, capped at the maximum. A replacement that is not a
        // string adds nothing.
        if (is("stuff")) length = std::min(kMaxVarLength, length + (a[3].type.isString() ? a[3].type.length : 0));
        if (is("soundex")) length = 4;
        // The lower bound keeps the declared length at one or more even if the argument's length
        // is zero.
        e.type = makeType(BaseType::VarChar, true, std::clamp(length, 1, kMaxVarLength));
        return e;
    }
    if (is("power")) {
        auto a = args(2);
        e.sql = "tdsl_power(" + realSql(a[0]) + ", " + realSql(a[1]) + ")";
        // The type follows the base and not the exponent. Both are passed as reals, so for an
        // integer base the result is cast back below.
        e.type = a[0].type.isInteger() ? makeType(BaseType::Int, true) : makeType(BaseType::Float, true);
        if (a[0].type.isInteger()) e.sql = "CAST(" + e.sql + " AS INTEGER)";
        return e;
    }
    if (is("char_length") || is("len")) {
        auto a = args(1);
        e.sql = "length(" + a[0].sql + ")";
        e.type = makeType(BaseType::Int, true);
        return e;
    }
    if (is("abs") || is("sign")) {
        auto a = args(1);
        e.sql = std::string(is("abs") ? "abs(" : "sign(") + a[0].sql + ")";
        // sign() gives -1, 0 or 1, which must be brought to the operand's scale because the type
        // is kept. With scale 2 the 1 becomes 100, which reads as 1.00. abs() leaves the scale
        // alone and needs no such step.
        if (is("sign") && a[0].type.isExact()) e.sql = "(" + e.sql + " * " + formatScaled(pow10i(a[0].type.scaleOf()), 0, 0) + ")";
        e.type = a[0].type;
        return e;
    }
    if (is("round")) {
        auto a = args(kAny);
        if (a.empty() || a.size() > 3) throw SqlError(Msg::Syntax, {name});
        e.sql = "round(" + a[0].sql + (a.size() > 1 ? ", " + a[1].sql : "") + ")";
        // SQLite's round() gives a floating value even for an integer, so it is cast back to match
        // the declared type.
        if (a[0].type.isInteger()) e.sql = "CAST(" + e.sql + " AS INTEGER)";
        // Scaled integers cannot go through round(), which would count digits from the wrong
        // place. tdsl_xround gets the scale and the digits wanted; its last argument is 0 here, 1
        // for floor and 2 for ceiling.
        if (a[0].type.isExact()) {
            e.sql = "tdsl_xround(" + a[0].sql + ", " + std::to_string(a[0].type.scaleOf()) + ", " +
                    (a.size() > 1 ? a[1].sql : "0") + ", 0)";
        }
        e.type = a[0].type;
        return e;
    }
    if (is("floor") || is("ceiling")) {
        auto a = args(1);
        e.type = a[0].type;
        if (a[0].type.isExact()) {
            const int scale = a[0].type.scaleOf();
            e.sql = "tdsl_xround(" + a[0].sql + ", " + std::to_string(scale) + ", 0, " + (is("floor") ? "1" : "2") + ")";
            // The rounded value is still at the old scale and is divided down to scale 0: 12.34 is
            // held as 1234, floor makes it 1200, and 1200 / 100 is 12. Money has no such change of
            // type and keeps its scale.
            if (a[0].type.isDecimal()) {  // numeric(p,s) gives numeric(p,0)
                e.sql = "(" + e.sql + " / " + formatScaled(pow10i(scale), 0, 0) + ")";
                e.type = makeDecimal(a[0].type.base, a[0].type.precision, 0, a[0].type.nullable);
            }
            return e;
        }
        // The cast cuts towards zero, and the comparison, worth 1 or 0, corrects it. Floor of -2.5
        // is -2 - 1 = -3, as -2.5 lies below -2; ceiling of 2.5 is 2 + 1 = 3.
        e.sql = is("floor") ? "CAST(" + a[0].sql + " AS INTEGER) - (" + a[0].sql + " < CAST(" + a[0].sql + " AS INTEGER))"
                            : "CAST(" + a[0].sql + " AS INTEGER) + (" + a[0].sql + " > CAST(" + a[0].sql + " AS INTEGER))";
        e.type = a[0].type;
        return e;
    }
    if (is("space")) {
        auto a = args(1);
        e.sql = "printf('%.*c', " + a[0].sql + ", ' ')";
        e.type = makeType(BaseType::VarChar, true, kMaxVarLength);
        return e;
    }
    if (is("replicate")) {
        auto a = args(2);
        // In SQLite's printf the precision of %c repeats the character. The copies are made of a
        // placeholder, char(1), and each is then replaced by the string, so longer strings work
        // too: replicate('ab', 3) gives 'ababab'.
        e.sql = "replace(printf('%.*c', " + a[1].sql + ", char(1)), char(1), " + a[0].sql + ")";
        e.type = makeType(BaseType::VarChar, true, kMaxVarLength);
        return e;
    }
    if (is("ascii")) {
        auto a = args(1);
        e.sql = "tdsl_ascii(" + a[0].sql + ")";
        e.type = makeType(BaseType::Int, true);
        return e;
    }
    if (is("char")) {
        auto a = args(1);
        e.sql = "tdsl_char(" + a[0].sql + ")";
        e.type = makeType(BaseType::VarChar, true, 1);
        return e;
    }
    if (is("str")) {
        auto a = args(kAny);
        if (a.empty()) throw SqlError(Msg::Syntax, {name});
        // Without further arguments the width is 10 and there are no decimals, so str(3.7) gives a
        // 4 with nine spaces before it.
        const std::string width = a.size() > 1 ? a[1].sql : "10";
        const std::string decimals = a.size() > 2 ? a[2].sql : "0";
        e.sql = "printf('%*.*f', " + width + ", " + decimals + ", " + realSql(a[0]) + ")";
        e.type = makeType(BaseType::VarChar, true, kMaxVarLength);
        return e;
    }
    if (is("object_id")) {
        auto a = args(1);
        e.type = makeType(BaseType::Int, true);
        // Used when the name is known just at run time, in which case it is looked up as it stands
        // in the current database.
        e.sql = "(SELECT id FROM sysobjects WHERE name = " + a[0].sql + " ORDER BY id LIMIT 1)";
        if (a[0].stringLiteral) {  // "name", "owner.name", "db..name", "#temp", "tempdb..#temp"
            const std::string& n = a[0].literal;
            TableName tn;
            const std::size_t dot = n.rfind('.');
            tn.name = dot == std::string::npos ? n : n.substr(dot + 1);
            // The first part names a database only when there are two separate dots. "db..name"
            // gives database db, while in "owner.name" both searches find the same dot and the
            // owner is dropped.
            const std::size_t first = n.find('.');
            if (first != std::string::npos && first != dot) tn.database = n.substr(0, first);
            // A failed lookup must not stop the statement: the error is caught and the call yields
            // NULL, so a test for a missing object can go on.
            try {
                const auto [schema, real] = locateTable(env_, tn);
                e.sql = "(SELECT id FROM " + quoteIdent(schema) + ".sysobjects WHERE name = " + quoteText(real) +
                        " ORDER BY id LIMIT 1)";
            } catch (const SqlError&) {
                e.sql = "NULL";  // another database's object
            }
        }
        return e;
    }
    if (is("object_name")) {
        auto a = args(1);
        e.sql = "(SELECT name FROM sysobjects WHERE id = " + a[0].sql + ")";
        e.type = makeType(BaseType::VarChar, true, kNameLength);
        return e;
    }
    if (is("col_name")) {
        auto a = args(2);
        e.sql = "(SELECT name FROM syscolumns WHERE id = " + a[0].sql + " AND colid = " + a[1].sql + ")";
        e.type = makeType(BaseType::VarChar, true, kNameLength);
        return e;
    }
    const std::string sysdatabases = env_.databaseName() == "master" ? "sysdatabases" : "master.sysdatabases";
    // With an argument db_name is a lookup by number. With none it falls through to the branch
    // below, which can be told here because pos still stands on the first token after "(".
    if (is("db_id") || (is("db_name") && !toks_[pos].isOp(")"))) {
        auto a = args(kAny);
        if (a.size() > 1) throw SqlError(Msg::Syntax, {name});
        if (is("db_id")) {
            // Without an argument the current database's name is looked up.
            const std::string which = a.empty() ? quoteText(env_.databaseName()) : a[0].sql;
            e.sql = "(SELECT dbid FROM " + sysdatabases + " WHERE name = " + which + " COLLATE NOCASE)";
            e.type = makeType(BaseType::SmallInt, true);
        } else {
            e.sql = "(SELECT name FROM " + sysdatabases + " WHERE dbid = " + a[0].sql + ")";
            e.type = makeType(BaseType::VarChar, true, kNameLength);
        }
        return e;
    }
    if (is("db_name") || is("user_name") || is("suser_name") || is("host_name")) {
        // Called to move pos past the closing parenthesis. The value itself is taken from the
        // session now and written in as a quoted constant, so it is fixed when the statement is
        // translated and is never null.
        args(kAny);
        const std::string value = is("db_name") ? env_.databaseName() : is("user_name") ? env_.userName() : env_.loginName();
        e.sql = quoteText(value);
        e.type = makeType(BaseType::VarChar, false, kNameLength);
        return e;
    }
    if (is("user_id") || is("suser_id")) {
        args(kAny);
        e.sql = "1";
        e.type = makeType(BaseType::Int);
        return e;
    }
    if (is("textptr")) {
        // args() moves pos, so the start is kept to make a syntax error point at the argument.
        const std::size_t argPos = pos;
        auto a = args(1);
        // A text pointer leads to a stored value, so the argument must be a plain text or image
        // column of a table, not an expression.
        if (!a[0].column || !a[0].table || !a[0].type.isLob()) syntax(argPos);
        // The pointer is built from table id, column id and row id. A null column has no pointer
        // and gives NULL.
        e.sql = "CASE WHEN " + a[0].sql + " IS NULL THEN NULL ELSE tdsl_textptr(" + std::to_string(a[0].table->info.id) +
                ", " + std::to_string(a[0].column->colid) + ", " + quoteIdent(a[0].table->alias) + ".rowid) END";
        e.type = makeType(BaseType::VarBinary, true, kTextPointerSize);
        return e;
    }
    throw SqlError(Msg::UnknownFunction, {name});
}

}  // namespace tdslite::engine
