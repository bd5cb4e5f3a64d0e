// A select turns each stored value into its wire form straight from the
// SQLite column (readWireColumn); it must give what toWire gives for the
// same value, for every type and every storage class a column can hold, and
// the stored date form must parse as the general date reader does.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>

#include "engine/DateTime.h"
#include "engine/SqlTypes.h"

namespace tdslite::engine {
namespace {

void ExpectSameValue(const Value& a, const Value& b, const std::string& what)
{
    EXPECT_EQ(a.kind, b.kind) << what;
    EXPECT_EQ(a.integer, b.integer) << what;
    EXPECT_EQ(a.real, b.real) << what;
    EXPECT_EQ(a.bytes, b.bytes) << what;
    EXPECT_EQ(a.dateTime.days, b.dateTime.days) << what;
    EXPECT_EQ(a.dateTime.ticks300, b.dateTime.ticks300) << what;
    EXPECT_EQ(a.hasTextPointer, b.hasTextPointer) << what;
    EXPECT_EQ(a.textPointer, b.textPointer) << what;
    EXPECT_EQ(a.textTimestamp, b.textTimestamp) << what;
}

TEST(WireValues, ReadFromTheColumnEqualsToWireOfTheStoredValueForEveryTypeAndStorage)
{
    // Stored values of every storage class, including forms a column holds
    // only after an older release or a conversion stored them.
    const char* const stored[] = {
        "null", "0", "42", "-7", "123456789012", "2.5", "-0.125", "1e300", "''", "'  '", "'abc'",
        "'a text longer than the short-string buffer of the library'", "'2024-03-01 10:20:30.123'",
        "'2024-3-1 10:20'", "'Mar 1 2024 10:20AM'", "'not a date'", "'12.50'", "x''", "x'00ff10'",
        "x'0102030405060708090a'",
    };
    const TypeInfo types[] = {
        makeType(BaseType::Char, false, 5),      makeType(BaseType::Char, true, 5),
        makeType(BaseType::VarChar, false, 8),   makeType(BaseType::Binary, false, 4),
        makeType(BaseType::Binary, true, 4),     makeType(BaseType::VarBinary, false, 8),
        makeType(BaseType::Timestamp, false, 8), makeType(BaseType::TinyInt),
        makeType(BaseType::Bit),                 makeType(BaseType::SmallInt),
        makeType(BaseType::Int, true),           makeType(BaseType::Real),
        makeType(BaseType::Float, true),         makeType(BaseType::Money),
        makeType(BaseType::SmallMoney, true),    makeDecimal(BaseType::Numeric, 12, 2),
        makeDecimal(BaseType::Decimal, 18, 4),   makeType(BaseType::DateTime),
        makeType(BaseType::SmallDateTime, true), makeType(BaseType::Text, true),
        makeType(BaseType::Image, true),
    };
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    for (const char* value : stored) {
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, (std::string("select ") + value).c_str(), -1, &stmt, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        for (const TypeInfo& t : types) {
            for (const std::int32_t textSize : {0, 3}) {
                Value direct;
                direct.bytes = "left over from the row before";
                direct.hasTextPointer = true;
                direct.textPointer.fill(1);
                direct.textTimestamp.fill(2);
                readWireColumn(stmt, 0, t, textSize, direct);
                const std::string what = std::string(value) + " as " + std::string(typeFacts(t.base).name) +
                                         (t.nullable ? " null" : "") + ", textsize " + std::to_string(textSize);
                ExpectSameValue(direct, toWire(readColumn(stmt, 0), t, textSize), what);
            }
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
}

TEST(WireValues, StoredDateFormParsesAsTheGeneralReaderDoes)
{
    struct Case {
        const char* text;
        bool isDate;
        CivilTime expected;
    };
    const Case cases[] = {
        {"2024-03-01 10:20:30.123", true, {2024, 3, 1, 10, 20, 30, 123}},
        {"1753-01-01 00:00:00.000", true, {1753, 1, 1, 0, 0, 0, 0}},
        {"9999-12-31 23:59:59.997", true, {9999, 12, 31, 23, 59, 59, 997}},
        {"2024-3-1 10:20", true, {2024, 3, 1, 10, 20, 0, 0}},       // not the stored form: the scanner
        {"2024-03-01", true, {2024, 3, 1, 0, 0, 0, 0}},
        {"2024-03-01 10:20:30.12x", true, {2024, 3, 1, 10, 20, 30, 12}},
        {"Mar 1 2024 10:20AM", true, {2024, 3, 1, 10, 20, 0, 0}},   // the general reader
        {"not a date at all here", false, {}},
    };
    for (const Case& c : cases) {
        const auto t = parseCanonical(c.text);
        ASSERT_EQ(t.has_value(), c.isDate) << c.text;
        if (!t) continue;
        EXPECT_EQ(t->year, c.expected.year) << c.text;
        EXPECT_EQ(t->month, c.expected.month) << c.text;
        EXPECT_EQ(t->day, c.expected.day) << c.text;
        EXPECT_EQ(t->hour, c.expected.hour) << c.text;
        EXPECT_EQ(t->minute, c.expected.minute) << c.text;
        EXPECT_EQ(t->second, c.expected.second) << c.text;
        EXPECT_EQ(t->millisecond, c.expected.millisecond) << c.text;
    }
}

}  // namespace
}  // namespace tdslite::engine
