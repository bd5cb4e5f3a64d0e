// The Transact-SQL data types: one table of facts per type (name, systypes
// user type, DB-Library codes, storage class), the declared type of a column
// or expression, values in their SQLite storage form, and the conversions
// between storage form, wire form and convert().
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Engine.h"

namespace tdslite::engine {

enum class BaseType : std::uint8_t {
    Char, VarChar, Binary, VarBinary, TinyInt, Bit, SmallInt, Int, Real, Float,
    Money, SmallMoney, DateTime, SmallDateTime, Text, Image, Timestamp, Numeric, Decimal,
};

// How SQLite holds a value of the type.
enum class Storage : std::uint8_t { Integer, Real, Text, Blob };

struct TypeFacts {
    BaseType base;
    std::string_view name;       // as systypes and sp_help name it
    std::int16_t userType;       // systypes.usertype
    SybType fixedCode;           // wire and syscolumns type when not nullable
    SybType nullableCode;        // ... when nullable
    std::int32_t length;         // fixed size (or default size for sized types)
    bool sized;                  // takes a (n) length
    Storage storage;
};

const TypeFacts& typeFacts(BaseType base);
std::span<const TypeFacts> allTypes();
// Looks a type name up (case-insensitive), with the aliases integer, character,
// double precision, dec, sysname (varchar(30)) and the national and Unicode
// character types, which hold ISO 8859-1 characters here as char and varchar.
const TypeFacts* findType(std::string_view name);
const TypeFacts* findTypeByUserType(std::int32_t userType);

// The declared type of a column, variable, parameter or expression.
struct TypeInfo {
    BaseType base = BaseType::Int;
    std::int32_t length = 4;
    bool nullable = false;
    std::uint8_t precision = 0;  // numeric and decimal
    std::uint8_t scale = 0;      // numeric and decimal

    bool isString() const { return base == BaseType::Char || base == BaseType::VarChar || base == BaseType::Text; }
    bool isBinary() const {
        return base == BaseType::Binary || base == BaseType::VarBinary || base == BaseType::Image || base == BaseType::Timestamp;
    }
    bool isInteger() const {
        return base == BaseType::TinyInt || base == BaseType::Bit || base == BaseType::SmallInt || base == BaseType::Int;
    }
    bool isMoney() const { return base == BaseType::Money || base == BaseType::SmallMoney; }
    bool isDecimal() const { return base == BaseType::Numeric || base == BaseType::Decimal; }
    // Held as a count of units of its scale (see Exact.h).
    bool isExact() const { return isMoney() || isDecimal(); }
    bool isFloat() const { return base == BaseType::Real || base == BaseType::Float; }
    bool isNumeric() const { return isInteger() || isExact() || isFloat(); }
    // Digits after the point of an integer or exact type; -1 for any other.
    int scaleOf() const { return isMoney() ? 4 : isDecimal() ? scale : isInteger() ? 0 : -1; }
    bool isDate() const { return base == BaseType::DateTime || base == BaseType::SmallDateTime; }
    bool isLob() const { return base == BaseType::Text || base == BaseType::Image; }
};

TypeInfo makeType(BaseType base, bool nullable = false, std::int32_t length = 0);
// numeric(p,s) or decimal(p,s).
TypeInfo makeDecimal(BaseType base, int precision, int scale, bool nullable = false);
inline constexpr int kDefaultPrecision = 18;
// syscolumns.type for a column of this type.
SybType catalogTypeCode(const TypeInfo& t);
// The type's name as it appears in conversion messages: "VARCHAR", "INT".
std::string upperName(BaseType base);

// A value in SQLite's storage form.
struct SqlValue {
    enum class Kind : std::uint8_t { Null, Integer, Real, Text, Blob };
    Kind kind = Kind::Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string bytes;

    static SqlValue null() { return {}; }
    static SqlValue ofInt(std::int64_t v) { SqlValue s; s.kind = Kind::Integer; s.integer = v; return s; }
    static SqlValue ofReal(double v) { SqlValue s; s.kind = Kind::Real; s.real = v; return s; }
    static SqlValue ofText(std::string v) { SqlValue s; s.kind = Kind::Text; s.bytes = std::move(v); return s; }
    static SqlValue ofBlob(std::string v) { SqlValue s; s.kind = Kind::Blob; s.bytes = std::move(v); return s; }
    bool isNull() const { return kind == Kind::Null; }
    double asReal() const { return kind == Kind::Integer ? static_cast<double>(integer) : real; }
};

SqlValue readColumn(sqlite3_stmt* stmt, int index);
SqlValue readValue(sqlite3_value* value);
void bindValue(sqlite3_stmt* stmt, int index, const SqlValue& v);
void setResult(sqlite3_context* ctx, const SqlValue& v);

// Converts v, known to be of type `source`, into target's storage form.
// style is convert()'s third argument (-1 when absent). forStorage applies
// what storing into a column does: varchar loses trailing blanks, char and
// binary are cut to their length, and NOT NULL char and binary (fixed
// length) are filled up to it with blanks and zeros. Throws SqlError on a value that does not
// convert or does not fit (an overflow is 247 for convert(), when
// explicitConversion, and 220 otherwise).
SqlValue convertValue(const SqlValue& v, const TypeInfo& source, const TypeInfo& target, int style = -1,
                      bool forStorage = false, bool explicitConversion = false);

// The storage type a raw SQLite value most likely came from, for values
// whose declared type is unknown.
BaseType guessSource(const SqlValue& v);

// Wire form of a stored value; text and image are cut to textSize bytes.
Value toWire(const SqlValue& v, const TypeInfo& t, std::int32_t textSize);
// toWire(readColumn(stmt, index), t, textSize) written into `out`, whose
// buffer is reused: a select converts every value of every row this way.
void readWireColumn(sqlite3_stmt* stmt, int index, const TypeInfo& t, std::int32_t textSize, Value& out);
// Storage form of a wire value (RPC parameters), and its type.
SqlValue fromWire(const Value& v, const Column& format);
TypeInfo typeOfWireColumn(const Column& format);
// A result column of the given type.
Column wireColumn(const TypeInfo& t, std::string name);

// Sybase's text form of a number: money with 2 decimals, numeric with its
// scale, floats shortest.
std::string formatNumber(const SqlValue& v, const TypeInfo& source);

}  // namespace tdslite::engine
