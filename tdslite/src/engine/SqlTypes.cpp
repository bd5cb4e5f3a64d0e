// The type table and the value conversions.
#include "engine/SqlTypes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "engine/DateTime.h"
#include "engine/Exact.h"
#include "engine/Lexer.h"
#include "engine/Messages.h"

namespace tdslite::engine {
namespace {

constexpr std::int32_t kLobLength = 16;            // a text pointer's size, syscolumns.length of text
constexpr std::int32_t kWireLobLength = 2147483647;
constexpr std::int32_t kDefaultDecimalLength = 9;   // numeric(18): 9 bytes on the wire

constexpr std::array kTypes{
    TypeFacts{BaseType::Char, "char", 1, SybType::Char, SybType::VarChar, 1, true, Storage::Text},
    TypeFacts{BaseType::VarChar, "varchar", 2, SybType::VarChar, SybType::VarChar, 1, true, Storage::Text},
    TypeFacts{BaseType::Binary, "binary", 3, SybType::Binary, SybType::VarBinary, 1, true, Storage::Blob},
    TypeFacts{BaseType::VarBinary, "varbinary", 4, SybType::VarBinary, SybType::VarBinary, 1, true, Storage::Blob},
    TypeFacts{BaseType::TinyInt, "tinyint", 5, SybType::Int1, SybType::IntN, 1, false, Storage::Integer},
    TypeFacts{BaseType::Bit, "bit", 16, SybType::Bit, SybType::IntN, 1, false, Storage::Integer},
    TypeFacts{BaseType::SmallInt, "smallint", 6, SybType::Int2, SybType::IntN, 2, false, Storage::Integer},
    TypeFacts{BaseType::Int, "int", 7, SybType::Int4, SybType::IntN, 4, false, Storage::Integer},
    TypeFacts{BaseType::Real, "real", 23, SybType::Real, SybType::FloatN, 4, false, Storage::Real},
    TypeFacts{BaseType::Float, "float", 8, SybType::Float, SybType::FloatN, 8, false, Storage::Real},
    TypeFacts{BaseType::Money, "money", 11, SybType::Money, SybType::MoneyN, 8, false, Storage::Integer},
    TypeFacts{BaseType::SmallMoney, "smallmoney", 21, SybType::Money4, SybType::MoneyN, 4, false, Storage::Integer},
    TypeFacts{BaseType::DateTime, "datetime", 12, SybType::DateTime, SybType::DateTimeN, 8, false, Storage::Text},
    TypeFacts{BaseType::SmallDateTime, "smalldatetime", 22, SybType::DateTime4, SybType::DateTimeN, 4, false, Storage::Text},
    TypeFacts{BaseType::Text, "text", 19, SybType::Text, SybType::Text, kLobLength, false, Storage::Text},
    TypeFacts{BaseType::Image, "image", 20, SybType::Image, SybType::Image, kLobLength, false, Storage::Blob},
    TypeFacts{BaseType::Timestamp, "timestamp", kTimestampUserType, SybType::VarBinary, SybType::VarBinary, 8, false, Storage::Blob},
    TypeFacts{BaseType::Numeric, "numeric", 10, SybType::Numeric, SybType::Numeric, kDefaultDecimalLength, false, Storage::Integer},
    TypeFacts{BaseType::Decimal, "decimal", 26, SybType::Decimal, SybType::Decimal, kDefaultDecimalLength, false, Storage::Integer},
};

constexpr std::array<Named<BaseType>, 9> kAliases{
    Named<BaseType>{"integer", BaseType::Int},      Named<BaseType>{"character", BaseType::Char},
    Named<BaseType>{"double", BaseType::Float},     Named<BaseType>{"sysname", BaseType::VarChar},
    Named<BaseType>{"dec", BaseType::Decimal},      Named<BaseType>{"nchar", BaseType::Char},
    Named<BaseType>{"nvarchar", BaseType::VarChar}, Named<BaseType>{"unichar", BaseType::Char},
    Named<BaseType>{"univarchar", BaseType::VarChar},
};

std::string trim(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

std::string rtrim(std::string s)
{
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// A number written as text ("12", " -3.5 ", "$4.25", "1e3").
std::optional<double> parseNumber(std::string_view text, bool allowDollar)
{
    std::string t = trim(text);
    if (t.empty()) return 0.0;  // Sybase reads an empty string as zero
    if (allowDollar && t[0] == '$') t.erase(0, 1);
    if (t.empty()) return std::nullopt;
    char* end = nullptr;
    const double d = std::strtod(t.c_str(), &end);
    if (end != t.c_str() + t.size()) return std::nullopt;
    return d;
}

std::string valueText(const SqlValue& v, const TypeInfo& source)
{
    switch (v.kind) {
    case SqlValue::Kind::Integer:
        return source.isExact() ? formatScaled(v.integer, source.scaleOf(), source.scaleOf()) : std::to_string(v.integer);
    case SqlValue::Kind::Real: return formatNumber(v, makeType(BaseType::Float));
    default: return v.bytes;
    }
}

[[noreturn]] void conversionError(const SqlValue& v, const TypeInfo& source, BaseType target)
{
    throw SqlError(Msg::Conversion, {upperName(source.base), valueText(v, source), upperName(target)});
}

// 220 when a value is stored into a column or variable, 247 for convert().
[[noreturn]] void overflowError(const SqlValue& v, const TypeInfo& source, BaseType target, bool implicit = true)
{
    throw SqlError(implicit ? Msg::Overflow : Msg::ExplicitOverflow,
                   {upperName(source.base), valueText(v, source), upperName(target)});
}

// An integer value of an exact type as a double.
double exactToDouble(std::int64_t v, int scale) { return static_cast<double>(v) / std::pow(10.0, scale); }

SqlValue toInteger(const SqlValue& v, const TypeInfo& sourceType, BaseType target, bool implicit)
{
    const BaseType source = sourceType.base;
    double d = 0;
    std::int64_t i = 0;
    bool isInt = false;
    switch (v.kind) {
    case SqlValue::Kind::Integer:
        i = sourceType.isExact() ? static_cast<std::int64_t>(v.integer / pow10i(sourceType.scaleOf())) : v.integer;
        isInt = true;
        break;
    case SqlValue::Kind::Real: d = v.real; break;
    case SqlValue::Kind::Text: {
        const std::string t = trim(v.bytes);
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), i);
        if (ec == std::errc() && p == t.data() + t.size()) {
            isInt = true;
        } else {
            auto parsed = parseNumber(t, source == BaseType::Money);
            if (!parsed) conversionError(v, sourceType, target);
            d = *parsed;
        }
        break;
    }
    case SqlValue::Kind::Blob:
        for (unsigned char c : v.bytes) i = (i << 8) | c;
        isInt = true;
        break;
    case SqlValue::Kind::Null: return v;
    }
    if (!isInt) {
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18) overflowError(v, sourceType, target, implicit);
        i = static_cast<std::int64_t>(std::trunc(d));
    }
    std::int64_t lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
    if (target == BaseType::TinyInt) lo = 0, hi = 255;
    if (target == BaseType::SmallInt) lo = -32768, hi = 32767;
    if (target == BaseType::Bit) return SqlValue::ofInt(i != 0 ? 1 : 0);
    if (i < lo || i > hi) overflowError(v, sourceType, target, implicit);
    return SqlValue::ofInt(i);
}

SqlValue toReal(const SqlValue& v, const TypeInfo& source, BaseType target)
{
    double d = 0;
    switch (v.kind) {
    case SqlValue::Kind::Integer: d = source.isExact() ? exactToDouble(v.integer, source.scaleOf()) : static_cast<double>(v.integer); break;
    case SqlValue::Kind::Real: d = v.real; break;
    case SqlValue::Kind::Text: {
        auto parsed = parseNumber(v.bytes, true);
        if (!parsed) conversionError(v, source, target);
        d = *parsed;
        break;
    }
    default: conversionError(v, source, target);
    }
    if (target == BaseType::Real) d = static_cast<double>(static_cast<float>(d));
    return SqlValue::ofReal(d);
}

// money, smallmoney, numeric and decimal: an exact count at the target's scale.
SqlValue toExact(const SqlValue& v, const TypeInfo& source, const TypeInfo& target, bool implicit)
{
    const int scale = target.scaleOf();
    std::optional<Wide> count;
    bool tooBig = false;
    switch (v.kind) {
    case SqlValue::Kind::Integer:
        count = source.isExact() ? rescale(v.integer, source.scaleOf(), scale) : v.integer * pow10i(scale);
        break;
    case SqlValue::Kind::Real:
        count = scaledFromDouble(v.real, scale);
        tooBig = !count;
        break;
    case SqlValue::Kind::Text:
        if (source.isDate()) conversionError(v, source, target.base);
        count = trim(v.bytes).empty() ? Wide{0} : parseScaled(v.bytes, scale, true, &tooBig);
        if (!count && !tooBig) conversionError(v, source, target.base);
        break;
    default: conversionError(v, source, target.base);
    }
    bool fits = count && fitsInt64(*count);
    if (fits && target.base == BaseType::SmallMoney) fits = *count >= kSmallMoneyMin && *count <= kSmallMoneyMax;
    if (fits && target.isDecimal()) fits = fitsPrecision(*count, target.precision);
    if (!fits) overflowError(v, source, target.base, implicit);
    return SqlValue::ofInt(static_cast<std::int64_t>(*count));
}

// Text that is no date, or a date outside the target's range, is refused:
// 249 for convert(), 241 when a value is stored into a column or variable.
[[noreturn]] void dateError(const SqlValue& v, const TypeInfo& source, BaseType target, bool implicit)
{
    if (!implicit) conversionError(v, source, target);
    throw SqlError(Msg::ImplicitConversion, {upperName(source.base), valueText(v, source), upperName(target)});
}

SqlValue toDate(const SqlValue& v, const TypeInfo& sourceType, BaseType target, bool implicit)
{
    const BaseType source = sourceType.base;
    if (v.kind != SqlValue::Kind::Text) dateError(v, sourceType, target, implicit);
    auto t = parseDateTime(v.bytes);
    if (!t && (source == BaseType::DateTime || source == BaseType::SmallDateTime)) {
        t = parseCanonical(v.bytes);  // a stored date's canonical text
    }
    if (!t) dateError(v, sourceType, target, implicit);
    if (target == BaseType::SmallDateTime) *t = roundToMinute(*t);
    if (!inDateRange(*t, target == BaseType::SmallDateTime)) dateError(v, sourceType, target, implicit);
    return SqlValue::ofText(canonicalText(*t));
}

}  // namespace

const TypeFacts& typeFacts(BaseType base) { return kTypes[static_cast<std::size_t>(base)]; }
std::span<const TypeFacts> allTypes() { return kTypes; }

const TypeFacts* findType(std::string_view name)
{
    if (const BaseType* alias = findNamed(kAliases, name)) return &typeFacts(*alias);
    for (const TypeFacts& f : kTypes) {
        if (iequals(f.name, name)) return &f;
    }
    return nullptr;
}

const TypeFacts* findTypeByUserType(std::int32_t userType)
{
    for (const TypeFacts& f : kTypes) {
        if (f.userType == userType) return &f;
    }
    return nullptr;
}

TypeInfo makeType(BaseType base, bool nullable, std::int32_t length)
{
    if (base == BaseType::Numeric || base == BaseType::Decimal) return makeDecimal(base, kDefaultPrecision, 0, nullable);
    const TypeFacts& f = typeFacts(base);
    return TypeInfo{base, f.sized && length > 0 ? length : f.length, nullable};
}

TypeInfo makeDecimal(BaseType base, int precision, int scale, bool nullable)
{
    precision = std::clamp(precision, 1, kMaxPrecision);
    scale = std::clamp(scale, 0, precision);
    return TypeInfo{base, numericBytes(precision), nullable, static_cast<std::uint8_t>(precision),
                    static_cast<std::uint8_t>(scale)};
}

SybType catalogTypeCode(const TypeInfo& t)
{
    const TypeFacts& f = typeFacts(t.base);
    if (t.base == BaseType::Bit) return SybType::Bit;
    return t.nullable ? f.nullableCode : f.fixedCode;
}

std::string upperName(BaseType base)
{
    std::string s(typeFacts(base).name);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

SqlValue readColumn(sqlite3_stmt* stmt, int index)
{
    switch (sqlite3_column_type(stmt, index)) {
    case SQLITE_INTEGER: return SqlValue::ofInt(sqlite3_column_int64(stmt, index));
    case SQLITE_FLOAT: return SqlValue::ofReal(sqlite3_column_double(stmt, index));
    case SQLITE_TEXT: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, index));
        return SqlValue::ofText(std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt, index))));
    }
    case SQLITE_BLOB: {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt, index));
        return SqlValue::ofBlob(p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt, index))) : std::string());
    }
    default: return {};
    }
}

SqlValue readValue(sqlite3_value* value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER: return SqlValue::ofInt(sqlite3_value_int64(value));
    case SQLITE_FLOAT: return SqlValue::ofReal(sqlite3_value_double(value));
    case SQLITE_TEXT: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(value));
        return SqlValue::ofText(std::string(p, static_cast<std::size_t>(sqlite3_value_bytes(value))));
    }
    case SQLITE_BLOB: {
        const auto* p = static_cast<const char*>(sqlite3_value_blob(value));
        return SqlValue::ofBlob(p ? std::string(p, static_cast<std::size_t>(sqlite3_value_bytes(value))) : std::string());
    }
    default: return {};
    }
}

void bindValue(sqlite3_stmt* stmt, int index, const SqlValue& v)
{
    switch (v.kind) {
    case SqlValue::Kind::Null: sqlite3_bind_null(stmt, index); break;
    case SqlValue::Kind::Integer: sqlite3_bind_int64(stmt, index, v.integer); break;
    case SqlValue::Kind::Real: sqlite3_bind_double(stmt, index, v.real); break;
    case SqlValue::Kind::Text:
        sqlite3_bind_text(stmt, index, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT);
        break;
    case SqlValue::Kind::Blob:
        sqlite3_bind_blob(stmt, index, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT);
        break;
    }
}

void setResult(sqlite3_context* ctx, const SqlValue& v)
{
    switch (v.kind) {
    case SqlValue::Kind::Null: sqlite3_result_null(ctx); break;
    case SqlValue::Kind::Integer: sqlite3_result_int64(ctx, v.integer); break;
    case SqlValue::Kind::Real: sqlite3_result_double(ctx, v.real); break;
    case SqlValue::Kind::Text:
        sqlite3_result_text(ctx, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT);
        break;
    case SqlValue::Kind::Blob:
        sqlite3_result_blob(ctx, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT);
        break;
    }
}

std::string formatNumber(const SqlValue& v, const TypeInfo& source)
{
    if (v.kind == SqlValue::Kind::Integer) {
        if (source.isMoney()) return formatScaled(v.integer, kMoneyScale, 2);
        if (source.isDecimal()) return formatScaled(v.integer, source.scale, source.scale);
        return std::to_string(v.integer);
    }
    const double d = v.asReal();
    char buf[64];
    if (source.isMoney()) {  // a value stored before money was exact
        std::snprintf(buf, sizeof buf, "%.2f", d);
        return buf;
    }
    std::to_chars_result r = source.base == BaseType::Real ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(d))
                                                      : std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

BaseType guessSource(const SqlValue& v)
{
    switch (v.kind) {
    case SqlValue::Kind::Integer: return BaseType::Int;
    case SqlValue::Kind::Real: return BaseType::Float;
    case SqlValue::Kind::Blob: return BaseType::VarBinary;
    default: return BaseType::VarChar;
    }
}

SqlValue convertValue(const SqlValue& v, const TypeInfo& source, const TypeInfo& target, int style, bool forStorage,
                      bool explicitConversion)
{
    if (v.isNull()) return v;
    const TypeFacts& f = typeFacts(target.base);
    const std::size_t limit = f.sized ? static_cast<std::size_t>(target.length) : std::string::npos;
    switch (target.base) {
    case BaseType::TinyInt: case BaseType::Bit: case BaseType::SmallInt: case BaseType::Int:
        return toInteger(v, source, target.base, !explicitConversion);
    case BaseType::Real: case BaseType::Float:
        if (v.kind == SqlValue::Kind::Text && source.isDate()) conversionError(v, source, target.base);
        return toReal(v, source, target.base);
    case BaseType::Money: case BaseType::SmallMoney: case BaseType::Numeric: case BaseType::Decimal:
        return toExact(v, source, target, !explicitConversion);
    case BaseType::DateTime: case BaseType::SmallDateTime:
        return toDate(v, source, target.base, forStorage);
    case BaseType::Char: case BaseType::VarChar: case BaseType::Text: {
        std::string s;
        if (v.kind == SqlValue::Kind::Integer || v.kind == SqlValue::Kind::Real) {
            s = formatNumber(v, source);
        } else if (v.kind == SqlValue::Kind::Text && source.isDate()) {
            auto t = parseCanonical(v.bytes);
            s = t ? formatDateTime(*t, style) : v.bytes;
        } else {
            s = v.bytes;
        }
        if (s.size() > limit) s.resize(limit);
        if (forStorage && target.base != BaseType::Text) s = rtrim(std::move(s));
        if (forStorage && target.base == BaseType::Text && s.empty()) s.assign(1, ' ');  // Sybase keeps one blank
        if (forStorage && target.base == BaseType::Char && !target.nullable) s.resize(limit, ' ');  // fixed length
        return SqlValue::ofText(std::move(s));
    }
    case BaseType::Binary: case BaseType::VarBinary: case BaseType::Image: case BaseType::Timestamp: {
        std::string s;
        if (v.kind == SqlValue::Kind::Integer) {
            const auto u = static_cast<std::uint32_t>(v.integer);
            for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((u >> shift) & 0xFF);
        } else if (v.kind == SqlValue::Kind::Real) {
            conversionError(v, source, target.base);
        } else {
            s = v.bytes;
        }
        if (target.base == BaseType::Timestamp && s.size() > 8) s.resize(8);
        if (s.size() > limit) s.resize(limit);
        if (forStorage && target.base == BaseType::Binary && !target.nullable) s.resize(limit, '\0');  // fixed length
        return SqlValue::ofBlob(std::move(s));
    }
    }
    return v;
}

namespace {

// Char and varchar on the wire: a char that is not nullable padded to its
// length, nothing longer than the column, and never empty.
void fitChars(std::string& bytes, const TypeInfo& t)
{
    if (t.base == BaseType::Char && !t.nullable && bytes.size() < static_cast<std::size_t>(t.length)) {
        bytes.resize(static_cast<std::size_t>(t.length), ' ');
    }
    if (bytes.size() > static_cast<std::size_t>(t.length)) bytes.resize(static_cast<std::size_t>(t.length));
    if (bytes.empty()) bytes.assign(1, ' ');
}

// Binary, varbinary and timestamp: a binary that is not nullable padded
// with zeros to its length, and never empty.
void fitBinary(std::string& bytes, const TypeInfo& t)
{
    if (t.base == BaseType::Binary && !t.nullable && bytes.size() < static_cast<std::size_t>(t.length)) {
        bytes.resize(static_cast<std::size_t>(t.length), '\0');
    }
    if (bytes.empty()) bytes.assign(1, '\0');
}

// Text and image: cut to the session's textsize.
void fitText(std::string& bytes, std::int32_t textSize)
{
    if (textSize > 0 && bytes.size() > static_cast<std::size_t>(textSize)) bytes.resize(static_cast<std::size_t>(textSize));
}

// The text or blob of a column: a view of SQLite's own buffer, valid until
// the statement moves on.
std::string_view columnBytes(sqlite3_stmt* stmt, int index, int storage)
{
    const void* p = storage == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(stmt, index))
                                           : sqlite3_column_blob(stmt, index);
    const auto n = static_cast<std::size_t>(sqlite3_column_bytes(stmt, index));
    return p ? std::string_view(static_cast<const char*>(p), n) : std::string_view();
}

// The stored forms a column of type t usually has, converted without an
// intermediate SqlValue; false for any other combination.
bool readWireDirect(sqlite3_stmt* stmt, int index, int storage, const TypeInfo& t, std::int32_t textSize, Value& out)
{
    const bool bytes = storage == SQLITE_TEXT || storage == SQLITE_BLOB;
    switch (t.base) {
    case BaseType::TinyInt: case BaseType::Bit: case BaseType::SmallInt: case BaseType::Int:
        if (storage != SQLITE_INTEGER) return false;
        out.kind = Value::Kind::Integer;
        out.integer = sqlite3_column_int64(stmt, index);
        return true;
    case BaseType::Real: case BaseType::Float:
        if (storage != SQLITE_FLOAT && storage != SQLITE_INTEGER) return false;
        out.kind = Value::Kind::Float;
        out.real = sqlite3_column_double(stmt, index);
        return true;
    case BaseType::Money: case BaseType::SmallMoney: case BaseType::Numeric: case BaseType::Decimal:
        if (storage != SQLITE_INTEGER) return false;
        out.kind = t.isMoney() ? Value::Kind::Money : Value::Kind::Decimal;
        out.integer = sqlite3_column_int64(stmt, index);
        return true;
    case BaseType::DateTime: case BaseType::SmallDateTime: {
        if (storage != SQLITE_TEXT) return false;
        const auto c = parseCanonical(columnBytes(stmt, index, storage));
        if (c) {
            out.kind = Value::Kind::DateTime;
            out.dateTime = toWireDateTime(*c);
        }
        return true;
    }
    case BaseType::Char: case BaseType::VarChar:
        if (!bytes) return false;
        out.kind = Value::Kind::Bytes;
        out.bytes.assign(columnBytes(stmt, index, storage));
        fitChars(out.bytes, t);
        return true;
    case BaseType::Binary: case BaseType::VarBinary: case BaseType::Timestamp:
        if (!bytes) return false;
        out.kind = Value::Kind::Bytes;
        out.bytes.assign(columnBytes(stmt, index, storage));
        fitBinary(out.bytes, t);
        return true;
    case BaseType::Text: case BaseType::Image:
        if (!bytes) return false;
        out.kind = Value::Kind::Bytes;
        out.bytes.assign(columnBytes(stmt, index, storage));
        fitText(out.bytes, textSize);
        return true;
    }
    return false;
}

}  // namespace

void readWireColumn(sqlite3_stmt* stmt, int index, const TypeInfo& t, std::int32_t textSize, Value& out)
{
    out.kind = Value::Kind::Null;
    out.integer = 0;
    out.real = 0.0;
    out.bytes.clear();
    out.dateTime = {};
    out.hasTextPointer = false;
    out.textPointer = {};
    out.textTimestamp = {};
    const int storage = sqlite3_column_type(stmt, index);
    if (storage == SQLITE_NULL || readWireDirect(stmt, index, storage, t, textSize, out)) return;
    out = toWire(readColumn(stmt, index), t, textSize);
}

Value toWire(const SqlValue& v, const TypeInfo& t, std::int32_t textSize)
{
    Value out;
    if (v.isNull()) return out;
    switch (t.base) {
    case BaseType::TinyInt: case BaseType::Bit: case BaseType::SmallInt: case BaseType::Int:
        out.kind = Value::Kind::Integer;
        out.integer = v.kind == SqlValue::Kind::Integer ? v.integer : static_cast<std::int64_t>(v.asReal());
        if (v.kind == SqlValue::Kind::Text) out.integer = std::atoll(v.bytes.c_str());
        break;
    case BaseType::Real: case BaseType::Float:
        out.kind = Value::Kind::Float;
        out.real = v.kind == SqlValue::Kind::Text ? std::atof(v.bytes.c_str()) : v.asReal();
        break;
    case BaseType::Money: case BaseType::SmallMoney: case BaseType::Numeric: case BaseType::Decimal:
        out.kind = t.isMoney() ? Value::Kind::Money : Value::Kind::Decimal;
        if (v.kind == SqlValue::Kind::Integer) {
            out.integer = v.integer;
        } else {  // a value stored before these types were exact, or text
            const auto count = v.kind == SqlValue::Kind::Text ? parseScaled(v.bytes, t.scaleOf(), true)
                                                              : scaledFromDouble(v.asReal(), t.scaleOf());
            out.integer = count && fitsInt64(*count) ? static_cast<std::int64_t>(*count) : 0;
        }
        break;
    case BaseType::DateTime: case BaseType::SmallDateTime: {
        auto c = v.kind == SqlValue::Kind::Text ? parseCanonical(v.bytes) : std::nullopt;
        if (!c) return out;
        out.kind = Value::Kind::DateTime;
        out.dateTime = toWireDateTime(*c);
        break;
    }
    case BaseType::Char: case BaseType::VarChar: {
        out.kind = Value::Kind::Bytes;
        out.bytes = v.kind == SqlValue::Kind::Text || v.kind == SqlValue::Kind::Blob ? v.bytes : formatNumber(v, makeType(guessSource(v)));
        fitChars(out.bytes, t);
        break;
    }
    case BaseType::Binary: case BaseType::VarBinary: case BaseType::Timestamp:
        out.kind = Value::Kind::Bytes;
        out.bytes = v.bytes;
        fitBinary(out.bytes, t);
        break;
    case BaseType::Text: case BaseType::Image:
        out.kind = Value::Kind::Bytes;
        out.bytes = v.kind == SqlValue::Kind::Text || v.kind == SqlValue::Kind::Blob ? v.bytes : formatNumber(v, makeType(guessSource(v)));
        fitText(out.bytes, textSize);
        break;
    }
    return out;
}

TypeInfo typeOfWireColumn(const Column& format)
{
    const std::int32_t len = format.maxLength;
    switch (format.type) {
    case SybType::Char: return makeType(BaseType::Char, true, len > 0 ? len : 255);
    case SybType::VarChar: return makeType(BaseType::VarChar, true, len > 0 ? len : 255);
    case SybType::Binary: return makeType(BaseType::Binary, true, len > 0 ? len : 255);
    case SybType::VarBinary:
        return format.userType == kTimestampUserType ? makeType(BaseType::Timestamp, true)
                                                      : makeType(BaseType::VarBinary, true, len > 0 ? len : 255);
    case SybType::Int1: return makeType(BaseType::TinyInt, true);
    case SybType::Bit: return makeType(BaseType::Bit, true);
    case SybType::Int2: return makeType(BaseType::SmallInt, true);
    case SybType::Int4: return makeType(BaseType::Int, true);
    case SybType::IntN: return makeType(len == 1 ? BaseType::TinyInt : len == 2 ? BaseType::SmallInt : BaseType::Int, true);
    case SybType::Real: return makeType(BaseType::Real, true);
    case SybType::Float: return makeType(BaseType::Float, true);
    case SybType::FloatN: return makeType(len == 4 ? BaseType::Real : BaseType::Float, true);
    case SybType::Money: return makeType(BaseType::Money, true);
    case SybType::Money4: return makeType(BaseType::SmallMoney, true);
    case SybType::MoneyN: return makeType(len == 4 ? BaseType::SmallMoney : BaseType::Money, true);
    case SybType::DateTime: return makeType(BaseType::DateTime, true);
    case SybType::DateTime4: return makeType(BaseType::SmallDateTime, true);
    case SybType::DateTimeN: return makeType(len == 4 ? BaseType::SmallDateTime : BaseType::DateTime, true);
    case SybType::Text: return makeType(BaseType::Text, true);
    case SybType::Image: return makeType(BaseType::Image, true);
    case SybType::Numeric: case SybType::Decimal:
        return makeDecimal(format.type == SybType::Numeric ? BaseType::Numeric : BaseType::Decimal,
                           format.precision > 0 ? format.precision : kDefaultPrecision, format.scale, true);
    }
    return makeType(BaseType::VarChar, true, 255);
}

SqlValue fromWire(const Value& v, const Column& format)
{
    switch (v.kind) {
    case Value::Kind::Null: return {};
    case Value::Kind::Integer: return SqlValue::ofInt(v.integer);
    case Value::Kind::Float: return SqlValue::ofReal(v.real);
    case Value::Kind::Money: case Value::Kind::Decimal: return SqlValue::ofInt(v.integer);
    case Value::Kind::DateTime: return SqlValue::ofText(canonicalText(fromWireDateTime(v.dateTime)));
    case Value::Kind::Bytes: {
        const TypeInfo t = typeOfWireColumn(format);
        return t.isString() || t.isExact() ? SqlValue::ofText(v.bytes) : SqlValue::ofBlob(v.bytes);
    }
    }
    return {};
}

Column wireColumn(const TypeInfo& t, std::string name)
{
    const TypeFacts& f = typeFacts(t.base);
    Column c;
    c.name = std::move(name);
    c.nullable = t.nullable;
    c.type = t.nullable ? f.nullableCode : f.fixedCode;
    c.maxLength = t.isLob() ? kWireLobLength : (f.sized || t.isDecimal() ? t.length : f.length);
    c.userType = f.userType;
    c.precision = t.precision;
    c.scale = t.scale;
    return c;
}

}  // namespace tdslite::engine
