// Engine functions registered on every SQLite connection.
#include "engine/SqlFunctions.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cmath>
#include <string_view>

#include "engine/DateTime.h"
#include "engine/Exact.h"
#include "engine/Messages.h"
#include "engine/SqlTypes.h"

namespace tdslite::engine {
namespace {

constexpr char kErrorMark = '\x01';
constexpr std::size_t kTextPointerSize = 16;
constexpr std::string_view kTextPointerMagic = "TDSL";

void reportError(sqlite3_context* ctx, const Message& m)
{
    const std::string text = std::string(1, kErrorMark) + std::to_string(m.number) + kErrorMark + m.text;
    sqlite3_result_error(ctx, text.c_str(), static_cast<int>(text.size()));
}

// numeric(p,s) from "p * 256 + s", any other type from its base and length.
TypeInfo typeArg(sqlite3_value* baseArg, sqlite3_value* lengthArg, int precisionScale)
{
    const auto base = static_cast<BaseType>(sqlite3_value_int(baseArg));
    if (base == BaseType::Numeric || base == BaseType::Decimal) {
        return makeDecimal(base, precisionScale >> 8, precisionScale & 0xFF, true);
    }
    return makeType(base, true, sqlite3_value_int(lengthArg));
}

// tdsl_conv(value, targetBase, length, style, sourceBase, storage, targetPrecisionScale, sourcePrecisionScale)
void convFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    try {
        const SqlValue v = readValue(argv[0]);
        TypeInfo target = typeArg(argv[1], argv[2], sqlite3_value_int(argv[6]));
        const int style = sqlite3_value_type(argv[3]) == SQLITE_NULL ? -1 : sqlite3_value_int(argv[3]);
        TypeInfo source = typeArg(argv[4], argv[2], sqlite3_value_int(argv[7]));
        if (v.kind == SqlValue::Kind::Integer && !source.isInteger() && !source.isExact()) source = makeType(BaseType::Int);
        if (v.kind == SqlValue::Kind::Real && !source.isFloat() && !source.isExact()) source = makeType(BaseType::Float);
        const int storage = sqlite3_value_int(argv[5]);  // 0 conversion, 1 nullable column, 2 NOT NULL column
        const bool forStorage = storage != 0;
        target.nullable = storage != 2;
        setResult(ctx, convertValue(v, source, target, style, forStorage, !forStorage));
    } catch (const SqlError& e) {
        reportError(ctx, e.message);
    }
}

// An operand of tdsl_arith as a count at `scale` (a REAL is a value stored
// before the exact types were kept as integers).
Wide countArg(sqlite3_value* v, int scale)
{
    if (sqlite3_value_type(v) == SQLITE_INTEGER) return sqlite3_value_int64(v);
    auto c = scaledFromDouble(sqlite3_value_double(v), scale);
    if (!c) throw SqlError(Msg::ArithmeticOverflow);
    return *c;
}

Wide divideRounded(Wide n, Wide d, bool round)
{
    const Wide q = n / d, r = n % d;
    if (!round || r == 0) return q;
    const Wide ar = r < 0 ? -r : r, ad = d < 0 ? -d : d;
    if (ar * 2 < ad) return q;
    return (n < 0) != (d < 0) ? q - 1 : q + 1;
}

// tdsl_arith(op, a, aScale, b, bScale, resultScale, limit): + - * / % on
// integers and exact numbers. limit 0 keeps the result an int, -1 a 64-bit
// count (money), p > 0 within p digits. Overflow is 3606, a zero divisor 3607.
void arithFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL || sqlite3_value_type(argv[3]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    try {
        const char op = static_cast<char>(sqlite3_value_text(argv[0])[0]);
        const int sa = sqlite3_value_int(argv[2]), sb = sqlite3_value_int(argv[4]), rs = sqlite3_value_int(argv[5]);
        const int limit = sqlite3_value_int(argv[6]);
        const Wide a = countArg(argv[1], sa), b = countArg(argv[3], sb);
        const bool exact = sa > 0 || sb > 0 || rs > 0 || limit != 0;
        Wide r = 0;
        switch (op) {
        case '+': r = rescale(a, sa, rs) + rescale(b, sb, rs); break;
        case '-': r = rescale(a, sa, rs) - rescale(b, sb, rs); break;
        case '*': r = rescale(a * b, sa + sb, rs); break;
        case '/': {
            if (b == 0) throw SqlError(Msg::DivideByZero);
            const int k = rs - sa + sb;
            r = k >= 0 ? divideRounded(a * pow10i(k), b, exact) : divideRounded(a, b * pow10i(-k), exact);
            break;
        }
        default:
            if (b == 0) throw SqlError(Msg::DivideByZero);
            r = rescale(a, sa, rs) % rescale(b, sb, rs);
            break;
        }
        bool fits = fitsInt64(r);
        if (limit == 0) fits = r >= INT32_MIN && r <= INT32_MAX;
        if (limit > 0) fits = fits && fitsPrecision(r, limit);
        if (!fits) throw SqlError(Msg::ArithmeticOverflow);
        sqlite3_result_int64(ctx, static_cast<std::int64_t>(r));
    } catch (const SqlError& e) {
        reportError(ctx, e.message);
    }
}

// tdsl_xround(count, scale, digits, mode): round (mode 0) to `digits`
// decimals, floor (1) or ceiling (2); the result keeps the count's scale.
void exactRoundFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    try {
        const int scale = sqlite3_value_int(argv[1]);
        const int digits = std::clamp(sqlite3_value_int(argv[2]), scale - kMaxPrecision, scale);
        const int mode = sqlite3_value_int(argv[3]);
        const Wide v = countArg(argv[0], scale);
        const Wide unit = pow10i(scale - digits);
        Wide q = mode == 0 ? rescale(v, scale, digits) : v / unit;
        if (mode == 1 && v < 0 && v % unit != 0) --q;
        if (mode == 2 && v > 0 && v % unit != 0) ++q;
        const Wide r = q * unit;
        if (!fitsInt64(r)) throw SqlError(Msg::ArithmeticOverflow);
        sqlite3_result_int64(ctx, static_cast<std::int64_t>(r));
    } catch (const SqlError& e) {
        reportError(ctx, e.message);
    }
}

void tsFunction(sqlite3_context* ctx, int, sqlite3_value**)
{
    auto* source = static_cast<TimestampSource*>(sqlite3_user_data(ctx));
    const std::uint64_t v = source->next();
    std::string bytes(8, '\0');
    for (int i = 0; i < 8; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>((v >> (56 - 8 * i)) & 0xFF);
    sqlite3_result_blob(ctx, bytes.data(), 8, SQLITE_TRANSIENT);
}

void getdateFunction(sqlite3_context* ctx, int, sqlite3_value**)
{
    const std::string now = canonicalText(currentTime());
    sqlite3_result_text(ctx, now.c_str(), static_cast<int>(now.size()), SQLITE_TRANSIENT);
}

void textptrFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const std::string p = makeTextPointer(sqlite3_value_int(argv[0]), sqlite3_value_int(argv[1]), sqlite3_value_int64(argv[2]));
    sqlite3_result_blob(ctx, p.data(), static_cast<int>(p.size()), SQLITE_TRANSIENT);
}

std::optional<CivilTime> dateArg(sqlite3_value* v)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT) return std::nullopt;
    return parseCanonical(reinterpret_cast<const char*>(sqlite3_value_text(v)));
}

}  // namespace

std::int64_t datePartOf(std::string_view part, const CivilTime& t)
{
    const DateTimeValue w = toWireDateTime(t);
    if (part == "year") return t.year;
    if (part == "quarter") return (t.month - 1) / 3 + 1;
    if (part == "month") return t.month;
    if (part == "day") return t.day;
    if (part == "hour") return t.hour;
    if (part == "minute") return t.minute;
    if (part == "second") return t.second;
    if (part == "millisecond") return t.millisecond;
    if (part == "weekday") return (w.days + 1) % 7 + 1;  // 1900-01-01 was a Monday; Sunday is 1
    CivilTime jan1 = t;
    jan1.month = 1;
    jan1.day = 1;
    const std::int64_t dayOfYear = w.days - toWireDateTime(jan1).days + 1;
    if (part == "dayofyear") return dayOfYear;
    return (dayOfYear + (toWireDateTime(jan1).days + 1) % 7 - 1) / 7 + 1;  // week
}

namespace {

void datepartFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const std::string part = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    auto t = dateArg(argv[1]);
    if (!t) { sqlite3_result_null(ctx); return; }
    sqlite3_result_int64(ctx, datePartOf(part, *t));
}

constexpr std::int64_t kMsPerDay = 86'400'000;

std::int64_t totalMs(const CivilTime& t)
{
    const DateTimeValue w = toWireDateTime(t);
    return static_cast<std::int64_t>(w.days) * kMsPerDay + ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000 + t.millisecond;
}

CivilTime fromTotalMs(std::int64_t ms)
{
    DateTimeValue w;
    w.days = static_cast<std::int32_t>(ms >= 0 ? ms / kMsPerDay : (ms - kMsPerDay + 1) / kMsPerDay);
    const std::int64_t rest = ms - static_cast<std::int64_t>(w.days) * kMsPerDay;
    CivilTime t = fromWireDateTime(w);
    t.hour = static_cast<int>(rest / 3'600'000);
    t.minute = static_cast<int>(rest / 60'000 % 60);
    t.second = static_cast<int>(rest / 1000 % 60);
    t.millisecond = static_cast<int>(rest % 1000);
    return t;
}

void dateaddFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const std::string part = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const std::int64_t n = sqlite3_value_int64(argv[1]);
    auto t = dateArg(argv[2]);
    if (!t || sqlite3_value_type(argv[1]) == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
    CivilTime r = *t;
    if (part == "year" || part == "month" || part == "quarter") {
        const std::int64_t months = part == "year" ? n * 12 : part == "quarter" ? n * 3 : n;
        const std::int64_t m = r.year * 12LL + (r.month - 1) + months;
        r.year = static_cast<int>(m / 12);
        r.month = static_cast<int>(m % 12) + 1;
        while (r.day > 28) {
            CivilTime probe = r;
            if (fromWireDateTime(toWireDateTime(probe)).day == r.day) break;
            --r.day;
        }
    } else {
        std::int64_t unit = 1;
        if (part == "day" || part == "dayofyear" || part == "weekday") unit = kMsPerDay;
        else if (part == "week") unit = 7 * kMsPerDay;
        else if (part == "hour") unit = 3'600'000;
        else if (part == "minute") unit = 60'000;
        else if (part == "second") unit = 1000;
        r = fromTotalMs(totalMs(r) + n * unit);
    }
    if (!inDateRange(r, false)) {
        reportError(ctx, makeMessage(Msg::DateAddOverflow, {"datetime"}));
        return;
    }
    const std::string s = canonicalText(r);
    sqlite3_result_text(ctx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void datediffFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const std::string part = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    auto a = dateArg(argv[1]);
    auto b = dateArg(argv[2]);
    if (!a || !b) { sqlite3_result_null(ctx); return; }
    std::int64_t r = 0;
    if (part == "year") r = b->year - a->year;
    else if (part == "quarter") r = (b->year * 4 + (b->month - 1) / 3) - (a->year * 4 + (a->month - 1) / 3);
    else if (part == "month") r = (b->year * 12 + b->month) - (a->year * 12 + a->month);
    else {
        const auto da = toWireDateTime(*a).days, db = toWireDateTime(*b).days;
        if (part == "day" || part == "dayofyear" || part == "weekday") r = db - da;
        else if (part == "week") r = (db + 1) / 7 - (da + 1) / 7;
        else {
            const std::int64_t ms = totalMs(*b) - totalMs(*a);
            r = part == "hour" ? ms / 3'600'000 : part == "minute" ? ms / 60'000 : part == "second" ? ms / 1000 : ms;
        }
    }
    sqlite3_result_int64(ctx, r);
}

}  // namespace

TimestampSource::TimestampSource()
    : last_(static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                           std::chrono::system_clock::now().time_since_epoch())
                                           .count()))
{
}

std::uint64_t TimestampSource::next() { return ++last_; }

void registerFunctions(sqlite3* db, TimestampSource& timestamps)
{
    constexpr int kFlags = SQLITE_UTF8;
    constexpr int kPure = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "tdsl_conv", 8, kPure, nullptr, convFunction, nullptr, nullptr);
    sqlite3_create_function(db, "tdsl_arith", 7, kPure, nullptr, arithFunction, nullptr, nullptr);
    sqlite3_create_function(db, "tdsl_xround", 4, kPure, nullptr, exactRoundFunction, nullptr, nullptr);
    sqlite3_create_function(db, "tdsl_ts", 0, kFlags, &timestamps, tsFunction, nullptr, nullptr);
    sqlite3_create_function(db, "tdsl_getdate", 0, kFlags, nullptr, getdateFunction, nullptr, nullptr);
    sqlite3_create_function(db, "tdsl_textptr", 3, kPure, nullptr, textptrFunction, nullptr, nullptr);
    sqlite3_create_function(db, "tdsl_datepart", 2, kPure, nullptr, datepartFunction, nullptr, nullptr);
    sqlite3_create_function(db, "tdsl_dateadd", 3, kPure, nullptr, dateaddFunction, nullptr, nullptr);
    sqlite3_create_function(db, "tdsl_datediff", 3, kPure, nullptr, datediffFunction, nullptr, nullptr);
    registerTextFunctions(db);
}

std::optional<Message> decodeEngineError(const std::string& text)
{
    if (text.empty() || text[0] != kErrorMark) return std::nullopt;
    const std::size_t second = text.find(kErrorMark, 1);
    if (second == std::string::npos) return std::nullopt;
    Message m;
    m.number = std::stoi(text.substr(1, second - 1));
    m.severity = msgInfo(static_cast<Msg>(m.number)).severity;
    m.text = text.substr(second + 1);
    return m;
}

std::string makeTextPointer(std::int32_t objectId, std::int32_t colid, std::int64_t rowid)
{
    std::string p(kTextPointerMagic);
    for (int shift = 24; shift >= 0; shift -= 8) p += static_cast<char>((static_cast<std::uint32_t>(objectId) >> shift) & 0xFF);
    p += static_cast<char>((colid >> 8) & 0xFF);
    p += static_cast<char>(colid & 0xFF);
    for (int shift = 40; shift >= 0; shift -= 8) p += static_cast<char>((static_cast<std::uint64_t>(rowid) >> shift) & 0xFF);
    return p;
}

bool readTextPointer(const std::string& bytes, std::int32_t& objectId, std::int32_t& colid, std::int64_t& rowid)
{
    if (bytes.size() != kTextPointerSize || bytes.compare(0, kTextPointerMagic.size(), kTextPointerMagic) != 0) return false;
    auto byte = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])); };
    objectId = static_cast<std::int32_t>(byte(4) << 24 | byte(5) << 16 | byte(6) << 8 | byte(7));
    colid = static_cast<std::int32_t>(byte(8) << 8 | byte(9));
    std::uint64_t r = 0;
    for (std::size_t i = 10; i < 16; ++i) r = r << 8 | byte(i);
    rowid = static_cast<std::int64_t>(r);
    return true;
}

}  // namespace tdslite::engine
