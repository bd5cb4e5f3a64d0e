// Column types: result formats (type code, length, nullability, user type,
// browse source) and values of every type, literal forms, expressions.
#include "RecordingSink.h"

namespace tdslite::test {
namespace {

// The column description expected for one declaration. The user type keeps apart what the type
// code merges: char(10) null and varchar(20) null both report VarChar, but with user types 1 and
// 2.
struct FormatCase {
    const char* declaration;
    SybType type;
    std::int32_t maxLength;
    bool nullable;
    std::int32_t userType;
};

// Nullable numeric, money and date columns share a variable-length code, and the length tells them
// apart: tinyint null is IntN with 1, int null is IntN with 4. The timestamp entry must stay last,
// because the test gives the last column that name.
const FormatCase kFormats[] = {
    {"char(10)", SybType::Char, 10, false, 1},          {"char(10) null", SybType::VarChar, 10, true, 1},
    {"varchar(20)", SybType::VarChar, 20, false, 2},    {"varchar(20) null", SybType::VarChar, 20, true, 2},
    {"binary(4)", SybType::Binary, 4, false, 3},        {"varbinary(8) null", SybType::VarBinary, 8, true, 4},
    {"tinyint", SybType::Int1, 1, false, 5},            {"tinyint null", SybType::IntN, 1, true, 5},
    {"bit", SybType::Bit, 1, false, 16},                {"smallint", SybType::Int2, 2, false, 6},
    {"smallint null", SybType::IntN, 2, true, 6},       {"int", SybType::Int4, 4, false, 7},
    {"int null", SybType::IntN, 4, true, 7},            {"real", SybType::Real, 4, false, 23},
    {"real null", SybType::FloatN, 4, true, 23},        {"float", SybType::Float, 8, false, 8},
    {"float null", SybType::FloatN, 8, true, 8},        {"money", SybType::Money, 8, false, 11},
    {"money null", SybType::MoneyN, 8, true, 11},       {"smallmoney", SybType::Money4, 4, false, 21},
    {"smallmoney null", SybType::MoneyN, 4, true, 21},  {"datetime", SybType::DateTime, 8, false, 12},
    {"datetime null", SybType::DateTimeN, 8, true, 12}, {"smalldatetime", SybType::DateTime4, 4, false, 22},
    {"smalldatetime null", SybType::DateTimeN, 4, true, 22},
    // text and image: the session's textsize (32768 unless set)
    {"text null", SybType::Text, 32768, true, 19},      {"image null", SybType::Image, 32768, true, 20},
    {"timestamp", SybType::VarBinary, 8, false, kTimestampUserType},
};

TEST_F(EngineTest, ResultFormatOfEveryColumnTypeCarriesCodeLengthNullabilityAndSource)
{
    std::string ddl = "create table every (";
    for (std::size_t i = 0; i < std::size(kFormats); ++i) {
        // Columns are called c0, c1 and so on after their index, which keeps them unique and in
        // table order. The last one is called timestamp, like its type.
        ddl += (i ? ", " : "") + std::string(i + 1 == std::size(kFormats) ? "timestamp" : "c" + std::to_string(i)) + " " +
               kFormats[i].declaration;
    }
    ok(ddl + ")");
    // The table holds no rows, so the column descriptions must be sent even for an empty result.
    RecordingSink s = ok("select * from every");
    ASSERT_EQ(s.results.size(), 1u);
    const auto& cols = s.results[0].columns;
    ASSERT_EQ(cols.size(), std::size(kFormats));
    for (std::size_t i = 0; i < cols.size(); ++i) {
        const FormatCase& c = kFormats[i];
        SCOPED_TRACE(c.declaration);
        // Enum values are compared as integers so that a failure prints the type codes.
        EXPECT_EQ(static_cast<int>(cols[i].type), static_cast<int>(c.type));
        EXPECT_EQ(cols[i].maxLength, c.maxLength);
        EXPECT_EQ(cols[i].nullable, c.nullable);
        EXPECT_EQ(cols[i].userType, c.userType);
        // A plain select * must name the source table and column of each result column, and since
        // nothing is renamed the two names agree.
        EXPECT_EQ(cols[i].table, "every");
        EXPECT_EQ(cols[i].baseColumn, cols[i].name);
        EXPECT_FALSE(cols[i].hidden);
    }
}

TEST_F(EngineTest, TextAndImageAreDescribedWithTheSessionsTextsize)
{
    ok("create table doc_sizes (t text null, i image null)");
    // The length reported for text and image follows the setting made earlier in the same batch:
    // 100 here, in place of the default 32768.
    RecordingSink s = ok("set textsize 100 select t, i from doc_sizes");
    ASSERT_EQ(s.results.size(), 1u);
    EXPECT_EQ(s.results[0].columns[0].maxLength, 100);
    EXPECT_EQ(s.results[0].columns[1].maxLength, 100);
}

// A literal stored in a column of the declared type, with the text expected when it is read back.
struct ValueCase {
    const char* declaration;
    const char* literal;
    const char* expected;  // show() of the selected value
};

// Dates show as days since 1900-01-01 and 1/300 seconds since midnight, so one second is 300 and
// one minute 18000. The smalldatetime at 31 seconds rounds up to a full minute. Char pads to its
// length unless the column is nullable, varchar drops trailing blanks and cuts what is too long
// without an error, and an empty string comes back as one space.
const ValueCase kValues[] = {
    {"int", "42", "42"},
    {"int", "-2147483648", "-2147483648"},
    {"smallint", "-5", "-5"},
    {"tinyint", "255", "255"},
    {"bit", "1", "1"},
    {"real", "1.5", "1.5"},
    {"float", "2.25", "2.25"},
    {"float", "$3.5", "3.5"},
    {"money", "$12.5", "$12.5000"},
    {"money", "12.3456", "$12.3456"},
    {"money", "$-7.25", "$-7.2500"},
    {"smallmoney", "$1.25", "$1.2500"},
    {"datetime", "'1900-01-02'", "D1:0"},
    {"datetime", "'01/02/1900 00:00:01'", "D1:300"},
    {"datetime", "\"Jan 3 1900 12:00AM\"", "D2:0"},
    {"datetime", "'19000101 00:01'", "D0:18000"},
    {"smalldatetime", "'1900-01-01 00:00:31'", "D0:18000"},
    {"char(5)", "'ab'", "ab   "},
    {"char(5) null", "'ab'", "ab"},
    {"varchar(10)", "\"double\"", "double"},
    {"varchar(10)", "'it''s'", "it's"},
    {"varchar(10)", "''", " "},
    {"varchar(3)", "'abcdef'", "abc"},
    {"varchar(10)", "'trail  '", "trail"},
    {"binary(2)", "0x0102", "\x01\x02"},
    {"int null", "null", "NULL"},
    {"varchar(5) null", "NULL", "NULL"},
    {"text null", "'long text'", "long text"},
};

TEST_F(EngineTest, ValuesOfEveryTypeRoundTripThroughInsertAndSelect)
{
    int n = 0;
    for (const ValueCase& c : kValues) {
        SCOPED_TRACE(std::string(c.declaration) + " <- " + c.literal);
        // Each case needs a table of its own because the column type differs, and the counter
        // keeps the names apart.
        const std::string table = "v" + std::to_string(n++);
        ok("create table " + table + " (c " + c.declaration + ")");
        ok("insert into " + table + " values (" + c.literal + ")");
        EXPECT_EQ(rows("select c from " + table), std::string(c.expected) + ";");
    }
}

// Text stored into or converted to a date type: in range it is kept; out of
// the type's range, or no date at all, it is refused with 241 when stored
// (insert, update) and 249 from convert(), and no row changes.
struct DateRangeCase {
    const char* type;
    const char* text;
    const char* expected;  // show() of the stored value, or nullptr when refused
};

// The edges of both ranges are tried from either side. The time 23:59:59.997 is 25919999 units of
// 1/300 second, the last one of the day, and 23:59 is 86340 seconds or 25902000 units. For
// smalldatetime, day 65535 is 2079-06-06, so rounding up from 23:59:30 on that day leaves the
// range.
const DateRangeCase kDateRanges[] = {
    {"datetime", "2024-03-05", "D45354:0"},
    {"datetime", "1753-01-01", "D-53690:0"},
    {"datetime", "9999-12-31 23:59:59.997", "D2958463:25919999"},
    {"datetime", "1752-12-31 23:59:59.997", nullptr},
    {"datetime", "1610-01-07", nullptr},
    {"datetime", "Jan 7 1610", nullptr},
    {"datetime", "10000-01-01", nullptr},
    {"datetime", "2024-02-30", nullptr},
    {"datetime", "not a date", nullptr},
    {"datetime", "2024-03-05 junk", nullptr},
    {"smalldatetime", "1900-01-01", "D0:0"},
    {"smalldatetime", "2079-06-06 23:59", "D65535:25902000"},
    {"smalldatetime", "1899-12-31 23:59", nullptr},
    {"smalldatetime", "2079-06-07", nullptr},
    {"smalldatetime", "2079-06-06 23:59:30", nullptr},  // rounds up to 2079-06-07 00:00
    {"smalldatetime", "1753-01-01", nullptr},
    {"smalldatetime", "garbage", nullptr},
};

TEST_F(EngineTest, DatesOutsideTheTypesRangeOrNotDatesAreRefused)
{
    int n = 0;
    for (const DateRangeCase& c : kDateRanges) {
        const std::string trace = std::string(c.type) + " <- '" + c.text + "'";
        SCOPED_TRACE(trace);
        const std::string table = "dr" + std::to_string(n++);
        const std::string literal = std::string("'") + c.text + "'";
        // Row 1 starts with a valid date, so a refused update can be seen to have left it alone.
        ok("create table " + table + " (k int, c " + c.type + ") insert " + table + " values (1, '2000-01-01')");

        // The same text goes through conversion, insert and update, using run() because many cases
        // expect errors. All three finish before anything is checked, so the final select sees the
        // effect of both writes.
        RecordingSink convert = run(std::string("select convert(") + c.type + ", " + literal + ")");
        RecordingSink insert = run("insert " + table + " values (2, " + literal + ")");
        RecordingSink update = run("update " + table + " set c = " + literal + " where k = 1");
        if (c.expected) {
            EXPECT_TRUE(convert.errors().empty()) << convert.messageText();
            ASSERT_EQ(convert.results.size(), 1u);
            EXPECT_EQ(showRows(convert.results[0]), std::string(c.expected) + ";");
            EXPECT_TRUE(insert.errors().empty()) << insert.messageText();
            EXPECT_TRUE(update.errors().empty()) << update.messageText();
            // The update put the date in row 1 and the insert added it as row 2, so both rows show
            // the same value.
            EXPECT_EQ(rows("select k, c from " + table + " order by k"),
                      std::string("1|") + c.expected + ";2|" + c.expected + ";");
            continue;
        }
        EXPECT_EQ(convert.errors(), std::vector<std::int32_t>{249}) << convert.messageText();
        // Either outcome is accepted: no result at all, or one that has its columns but no row.
        EXPECT_TRUE(convert.results.empty() || convert.results[0].rows.empty()) << "no value for a refused convert()";
        EXPECT_EQ(insert.errors(), std::vector<std::int32_t>{241}) << insert.messageText();
        EXPECT_EQ(update.errors(), std::vector<std::int32_t>{241}) << update.messageText();
        for (const RecordingSink* s : {&convert, &insert, &update}) {
            ASSERT_FALSE(s->messages.empty());
            EXPECT_EQ(s->messages[0].severity, 16);
            // The message must quote the refused text, so the user can tell which value was bad.
            EXPECT_NE(s->messages[0].text.find(c.text), std::string::npos) << s->messages[0].text;
            // The last done has to carry the error bit as well, since a client may look at the
            // status rather than the messages.
            EXPECT_TRUE(s->dones.back().status & kDoneError);
        }
        // Day 36524 is 2000-01-01: 100 years of 365 days plus 24 leap days, as 1900 was not a leap
        // year. One row with that date means the insert added nothing and the update changed
        // nothing.
        EXPECT_EQ(rows("select k, c from " + table + " order by k"), "1|D36524:0;") << "no row changed";
    }
}

TEST_F(EngineTest, OutOfRangeDateFromAColumnFailsTheWholeStatement)
{
    // The first source row holds a good date and the second a bad one, so a statement can fail
    // after it has already dealt with a valid row.
    ok("create table dsrc (k int, s varchar(30)) insert dsrc values (1, '2001-01-01') insert dsrc values (2, '1610-01-07')"
       " create table ddst (k int, d datetime null) insert ddst values (1, '2000-01-01') insert ddst values (2, '2000-01-01')");
    // Adding 10 would give the new rows keys 11 and 12, so a partial insert would stand out beside
    // rows 1 and 2.
    RecordingSink insert = run("insert ddst select k + 10, s from dsrc");
    EXPECT_EQ(insert.errors(), std::vector<std::int32_t>{241}) << insert.messageText();
    // The subquery picks the date by key: row 1 would become 2001-01-01 and row 2 fails, so the
    // change to row 1 must not remain.
    RecordingSink update = run("update ddst set d = (select s from dsrc where dsrc.k = ddst.k)");
    EXPECT_EQ(update.errors(), std::vector<std::int32_t>{241}) << update.messageText();
    RecordingSink convert = run("select convert(datetime, s) from dsrc");
    EXPECT_EQ(convert.errors(), std::vector<std::int32_t>{249}) << convert.messageText();
    EXPECT_EQ(rows("select k, d from ddst order by k"), "1|D36524:0;2|D36524:0;") << "neither statement changed a row";
}

// An expression selected without a table, with both the shown value and the type code of its
// column.
struct ExpressionCase {
    const char* expression;
    const char* expected;
    SybType type;
};

// Integer division cuts 7 / 2 to 3, and positions count from 1, so the first l in hello is at 3.
// Money turned into varchar keeps two decimals where the value itself shows four. Functions such
// as datalength report IntN while integer arithmetic reports Int4. The twenty-digit literal is too
// large for an int and must still compare correctly.
const ExpressionCase kExpressions[] = {
    {"1 + 2 * 3", "7", SybType::Int4},
    {"7 / 2", "3", SybType::Int4},
    {"'ab' + \"cd\"", "abcd", SybType::VarChar},
    {"$1.5 * 2", "$3.0000", SybType::Money},
    {"convert(varchar(10), $12.5)", "12.50", SybType::VarChar},
    {"convert(int, '42')", "42", SybType::Int4},
    {"convert(char(3), 7)", "7  ", SybType::Char},
    {"convert(varchar, convert(datetime, '2024-03-05 14:07'), 101)", "03/05/2024", SybType::VarChar},
    {"convert(varchar, convert(datetime, '2024-03-05 14:07'))", "Mar  5 2024  2:07PM", SybType::VarChar},
    {"isnull(null, 3)", "3", SybType::Int4},
    {"datalength('abc')", "3", SybType::IntN},
    {"datalength(12)", "4", SybType::IntN},
    {"upper('ab') + lower('CD')", "ABcd", SybType::VarChar},
    {"ltrim('  x') + rtrim('y  ') + 'z'", "xyz", SybType::VarChar},
    {"substring('hello', 2, 3)", "ell", SybType::VarChar},
    {"charindex('l', 'hello')", "3", SybType::IntN},
    {"char_length('four')", "4", SybType::IntN},
    {"datepart(month, '2024-03-05')", "3", SybType::IntN},
    {"datediff(day, '2024-03-01', '2024-03-05')", "4", SybType::IntN},
    {"convert(varchar, dateadd(day, 30, '2024-01-15'), 112)", "20240214", SybType::VarChar},
    {"case when 1 = 2 then 'a' else 'b' end", "b", SybType::VarChar},
    {"0x0A0B", "\x0a\x0b", SybType::VarBinary},
    {"abs(-4)", "4", SybType::Int4},
    {"99999999999999999999 > 1", "1", SybType::Int4},
    {"db_name()", "master", SybType::VarChar},
    {"user_name()", "dbo", SybType::VarChar},
};

TEST_F(EngineTest, ExpressionsHaveSybaseValuesAndTypes)
{
    for (const ExpressionCase& c : kExpressions) {
        SCOPED_TRACE(c.expression);
        RecordingSink s = ok(std::string("select ") + c.expression);
        // Stops the test before the indexing below if the select gave no result set.
        ASSERT_EQ(s.results.size(), 1u);
        EXPECT_EQ(showRows(s.results[0]), std::string(c.expected) + ";");
        EXPECT_EQ(static_cast<int>(s.results[0].columns[0].type), static_cast<int>(c.type));
    }
}

TEST_F(EngineTest, ExpressionColumnsHaveNoBrowseSourceAndAliasesNameThem)
{
    ok("create table src (a int, b varchar(5))");
    // Covers the three ways to name a column: name = expression, as name, and a quoted string
    // after the expression. A renamed plain column still reports its base column, while a + 1 has
    // neither a name nor a source table.
    RecordingSink s = ok("select a, a + 1, total = a * 2, b as label, b 'quoted' from src");
    const auto& cols = s.results.at(0).columns;
    ASSERT_EQ(cols.size(), 5u);
    EXPECT_EQ(cols[0].name, "a");
    EXPECT_EQ(cols[0].baseColumn, "a");
    EXPECT_EQ(cols[1].name, "");
    EXPECT_EQ(cols[1].table, "");
    EXPECT_EQ(cols[2].name, "total");
    EXPECT_EQ(cols[3].name, "label");
    EXPECT_EQ(cols[3].baseColumn, "b");
    EXPECT_EQ(cols[4].name, "quoted");
}

TEST_F(EngineTest, SessionGlobalsAndLoginQueriesWork)
{
    EXPECT_EQ(rows("select db_name()"), "master;");
    RecordingSink version = ok("select @@version");
    ASSERT_EQ(version.results.size(), 1u);
    // Looks for a part of the version text only, so the rest of it may change freely.
    EXPECT_NE(show(version.results[0].rows.at(0).at(0)).find("SQL Server"), std::string::npos);
    EXPECT_EQ(rows("select @@spid"), std::to_string(session_->spid()) + ";");
    // Each of the three set statements must answer with its own done, even though they share a
    // batch. The textsize is the largest 32-bit signed integer, which has to be accepted without
    // overflow.
    RecordingSink set = ok("set textsize 2147483647 set quoted_identifier off set ansinull off");
    EXPECT_EQ(set.dones.size(), 3u);
}

}  // namespace
}  // namespace tdslite::test
