// Exact numbers: money and smallmoney as counts of ten-thousandths, numeric
// and decimal with their precision and scale, in literals, convert,
// arithmetic, comparisons, aggregates and columns; Sybase's overflow and
// divide-by-zero errors.
#include "RecordingSink.h"

namespace tdslite::test {
namespace {

const ExpressionValue kValues[] = {
    {"convert(money, 922337203685477.5807)", "$922337203685477.5807"},
    {"convert(money, -922337203685477.5808)", "$-922337203685477.5808"},
    {"convert(smallmoney, -214748.3648)", "$-214748.3648"},
    {"convert(smallmoney, 214748.3647)", "$214748.3647"},
    {"$0.123456789", "$0.1235"},
    {"$-0.00005", "$-0.0001"},
    {"$1.5 * 2", "$3.0000"},
    {"$10 / 3", "$3.3333"},
    {"$0.1 + $0.2", "$0.3000"},
    {"$2.5 * $2.5", "$6.2500"},
    {"convert(money, '$12.345')", "$12.3450"},
    {"convert(money, '1e3')", "$1000.0000"},
    {"convert(varchar(30), $1234.565)", "1234.57"},
    {"convert(varchar(30), convert(money, 922337203685477.5807))", "922337203685477.58"},
    {"convert(numeric(10,2), 123.456)", "#12346"},
    {"convert(numeric(10,2), -123.455)", "#-12346"},
    {"convert(decimal(5,0), '42')", "#42"},
    {"convert(varchar(40), convert(numeric(38,0), 123456789012345678))", "123456789012345678"},
    {"convert(varchar(20), 1.50 + 2.255)", "3.755"},
    {"convert(varchar(20), 1.5 * 1.5)", "2.25"},
    {"convert(varchar(20), 10.0 / 4)", "2.500000"},
    {"convert(varchar(20), 0.1 + 0.2)", "0.3"},
    {"convert(varchar(20), round(123.456, 1))", "123.500"},
    {"convert(varchar(20), floor(-1.5))", "-2"},
    {"convert(varchar(20), ceiling($1.25))", "2.00"},
    {"convert(int, 12.9)", "12"},
    {"convert(float, $1.25)", "1.25"},
    {"case when 1.10 = 1.1 then 1 else 0 end", "1"},
    {"case when $1.10 = 1.1 then 1 else 0 end", "1"},
    {"case when $1 < 1.5 then 1 else 0 end", "1"},
    {"case when 2.5 between 2 and $3 then 1 else 0 end", "1"},
    {"case when $2 in (1, 2.00) then 1 else 0 end", "1"},
    {"isnull(convert(money, null), 1)", "$1.0000"},
    {"case when 1 = 1 then $2 else 1 end", "$2.0000"},
    {"case when 1 = 0 then $2 else 1 end", "$1.0000"},
    {"case when 1 = 0 then 1 else 2.5 end", "#25"},
    {"7 / 2", "3"},
    {"-7 % 3", "-1"},
};

TEST_F(EngineTest, ExactNumbersKeepEveryDigit)
{
    expectValues(kValues);
}

struct ErrorCase {
    const char* sql;
    std::int32_t number;
    std::uint8_t severity;
};

const ErrorCase kErrors[] = {
    {"select 1/0", 3607, 16},
    {"select 5 % 0", 3607, 16},
    {"select $1 / 0", 3607, 16},
    {"select 1.5 / 0.0", 3607, 16},
    {"select 2147483647 + 1", 3606, 16},
    {"select 65536 * 65536", 3606, 16},
    {"select convert(money, 922337203685477.5808)", 247, 16},
    {"select convert(smallmoney, 214748.3648)", 247, 16},
    {"select convert(smallmoney, -214748.3649)", 247, 16},
    {"select convert(numeric(4,2), 100)", 247, 16},
    {"select convert(money, 'abc')", 249, 16},
    {"select convert(int, 2147483648)", 247, 16},
    {"select convert(tinyint, 256)", 247, 16},
    {"select convert(money, 922337203685477) * 100", 3606, 16},
    {"create table bad (n numeric(39,0))", 2756, 16},
    {"create table bad (n numeric(5,6))", 2756, 16},
};

TEST_F(EngineTest, ExactNumberErrorsAreSybases)
{
    for (const ErrorCase& c : kErrors) {
        SCOPED_TRACE(c.sql);
        RecordingSink s = run(c.sql);
        ASSERT_EQ(s.errors().size(), 1u) << s.messageText();
        EXPECT_EQ(s.messages[0].number, c.number);
        EXPECT_EQ(s.messages[0].severity, c.severity);
        EXPECT_TRUE(s.results.empty() || s.results[0].rows.empty());
    }
}

TEST_F(EngineTest, DivideByZeroStopsTheBatch)
{
    RecordingSink s = run("select 1\nselect 1/0\nselect 2");
    ASSERT_EQ(s.errors(), std::vector<std::int32_t>{3607});
    EXPECT_EQ(s.messages[0].text, "Divide by zero occurred.");
    EXPECT_EQ(s.messages[0].line, 2);
    ASSERT_EQ(s.results.size(), 1u);
    EXPECT_EQ(showRows(s.results[0]), "1;");
}

TEST_F(EngineTest, StoredOverflowIsAnImplicitConversionError)
{
    ok("create table m (s smallmoney null, n numeric(5,2) null)");
    for (const char* sql : {"insert m (s) values (214748.3648)", "insert m (n) values (1000)"}) {
        SCOPED_TRACE(sql);
        RecordingSink s = run(sql);
        ASSERT_EQ(s.errors(), std::vector<std::int32_t>{220});
    }
    EXPECT_EQ(rows("select count(*) from m"), "0;");
    RecordingSink variable = run("declare @s smallmoney\nselect @s = $214748.3648");
    EXPECT_EQ(variable.errors(), std::vector<std::int32_t>{220});
}

TEST_F(EngineTest, ExactColumnsStoreAndAggregateExactly)
{
    ok("create table acct (id int, m money, s smallmoney null, n numeric(12,3) null, d decimal(6,2) null)");
    ok("insert acct values (1, $922337203685477.5807, -214748.3648, 123456789.123, 9999.99)\n"
       "insert acct values (2, $0.0001, 0.1, 0.001, -0.01)\n"
       "insert acct values (3, -922337203685477.5808, null, -1, 1)");
    EXPECT_EQ(rows("select m, s from acct order by id"),
              "$922337203685477.5807|$-214748.3648;$0.0001|$0.1000;$-922337203685477.5808|NULL;");
    EXPECT_EQ(rows("select convert(varchar(30), n), convert(varchar(30), d) from acct order by id"),
              "123456789.123|9999.99;0.001|-0.01;-1.000|1.00;");
    EXPECT_EQ(rows("select sum(n), sum(d), sum(s) from acct"), "#123456788124|#1000098|$-214748.2648;");
    EXPECT_EQ(rows("select id from acct where m > $0 and n >= 0.001 order by id"), "1;2;");
    EXPECT_EQ(rows("select id from acct where d = 9999.99"), "1;");
    EXPECT_EQ(rows("select id from acct where m = '0.0001'"), "2;");
    EXPECT_EQ(rows("select max(m), min(n) from acct"), "$922337203685477.5807|#-1000;");
    ok("update acct set n = n * 2, d = d / 2 where id = 2");
    EXPECT_EQ(rows("select convert(varchar(20), n), convert(varchar(20), d) from acct where id = 2"), "0.002|-0.01;");
    RecordingSink s = run("select sum(m) from acct where id <= 2");
    EXPECT_EQ(s.errors(), std::vector<std::int32_t>{3606});
}

struct FormatCase {
    const char* declaration;
    SybType type;
    int precision;
    int scale;
    std::int32_t length;
};

const FormatCase kFormats[] = {
    {"numeric(10,2)", SybType::Numeric, 10, 2, 6},
    {"numeric", SybType::Numeric, 18, 0, 9},
    {"decimal(38,10)", SybType::Decimal, 38, 10, 17},
    {"dec(5)", SybType::Decimal, 5, 0, 4},
    {"numeric(1,1)", SybType::Numeric, 1, 1, 2},
};

TEST_F(EngineTest, NumericColumnsCarryPrecisionAndScaleInTheirFormat)
{
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.declaration);
        ok(std::string("create table f (v ") + c.declaration + " null)");
        RecordingSink s = ok("select v from f");
        const Column& col = s.results.at(0).columns.at(0);
        EXPECT_EQ(col.type, c.type);
        EXPECT_EQ(col.precision, c.precision);
        EXPECT_EQ(col.scale, c.scale);
        EXPECT_EQ(col.maxLength, c.length);
        EXPECT_EQ(rows("select prec, scale from syscolumns where id = object_id('f')"),
                  std::to_string(c.precision) + "|" + std::to_string(c.scale) + ";");
        ok("drop table f");
    }
    RecordingSink lit = ok("select 12.345, $1");
    EXPECT_EQ(lit.results[0].columns[0].type, SybType::Numeric);
    EXPECT_EQ(lit.results[0].columns[0].scale, 3);
    EXPECT_EQ(lit.results[0].columns[1].type, SybType::Money);
}

TEST_F(EngineTest, ExactVariablesAndProcedureParametersKeepTheirScale)
{
    ok("create procedure half @n numeric(9,3), @m money output as select @m = @n / 2 return");
    RecordingSink s = ok("declare @m money, @n numeric(9,3)\nselect @n = 5.125\nexec half @n, @m output\nselect @m, @n");
    ASSERT_FALSE(s.results.empty());
    EXPECT_EQ(showRows(s.results.back()), "$2.5625|#5125;");
}

}  // namespace
}  // namespace tdslite::test
