// Transact-SQL as clients send it: syntax errors with Sybase's numbers,
// character and date functions, identity columns and @@identity, select
// into, and an empty string stored in a text column; NOT NULL char and
// binary stored at their full length; a batch naming a missing table is
// refused before it runs.
#include "RecordingSink.h"

namespace tdslite::test {
namespace {

struct SyntaxCase {
    const char* sql;
    std::int32_t number;
    const char* text;
};

const SyntaxCase kSyntax[] = {
    {"select * from where", 156, "Incorrect syntax near the keyword 'where'."},
    {"insert into values (1)", 156, "Incorrect syntax near the keyword 'values'."},
    {"update set x = 1", 156, "Incorrect syntax near the keyword 'set'."},
    {"delete from where a = 1", 156, "Incorrect syntax near the keyword 'where'."},
    {"select 1,", 102, "Incorrect syntax near ','."},
    {"select a, from t", 156, "Incorrect syntax near the keyword 'from'."},
    {"create table select (a int)", 156, "Incorrect syntax near the keyword 'select'."},
};

TEST_F(EngineTest, KeywordsWhereNamesBelongAreSyntaxErrors)
{
    ok("create table t (a int)");
    for (const SyntaxCase& c : kSyntax) {
        SCOPED_TRACE(c.sql);
        RecordingSink s = run(c.sql);
        ASSERT_EQ(s.errors(), std::vector<std::int32_t>{c.number}) << s.messageText();
        EXPECT_EQ(s.messages[0].severity, 15);
        EXPECT_EQ(s.messages[0].text, c.text);
        EXPECT_TRUE(s.results.empty());
    }
}

const ExpressionValue kFunctions[] = {
    {"patindex('%cd%', 'abcdef')", "3"},
    {"patindex('%[0-9]%', 'ab7c')", "3"},
    {"patindex('ab%', 'abc')", "1"},
    {"patindex('%xy%', 'abc')", "0"},
    {"stuff('abcdef', 2, 3, 'XY')", "aXYef"},
    {"stuff('abc', 5, 1, 'X')", "NULL"},
    {"right('abcdef', 2)", "ef"},
    {"left('abcdef', 2)", "ab"},
    {"right('ab', 5)", "ab"},
    {"reverse('abc')", "cba"},
    {"soundex('Robert')", "R163"},
    {"soundex('Tymczak')", "T522"},
    {"power(2, 10)", "1024"},
    {"power(2.0e0, -1)", "0.5"},
    {"datename(dw, '2026-12-18')", "Friday"},
    {"datename(mm, '2026-03-01')", "March"},
    {"datename(yy, '2026-03-01')", "2026"},
    {"ascii(char(200))", "200"},
    {"ascii('A')", "65"},
    {"db_id('nosuch')", "NULL"},
    {"db_id('master')", "1"},
    {"db_name(1)", "master"},
    {"upper(stuff('abc', 1, 1, null))", "BC"},
};

TEST_F(EngineTest, CharacterAndDateFunctionsGiveSybasesResults)
{
    expectValues(kFunctions);
    // Latin-1 letters are single bytes on this server.
    EXPECT_EQ(rows("select ascii('\xC9t\xE9')"), "201;");
    EXPECT_EQ(rows("if db_id('x_db') is null create database x_db\nselect db_id('x_db')"), "3;");
}

TEST_F(EngineTest, IdentityColumnsNumberTheRowsPerTable)
{
    ok("create table ids (id int identity, name varchar(10))");
    ok("create table nids (n numeric(10,0) identity, v int null)");
    RecordingSink s = ok("insert ids (name) values ('a')\ninsert ids values ('b')\nselect @@identity");
    EXPECT_EQ(showRows(s.results.at(0)), "#2;");
    EXPECT_EQ(rows("select id, name from ids order by id"), "1|a;2|b;");
    ok("insert nids (v) values (7)\ninsert nids (v) select id from ids");
    EXPECT_EQ(rows("select n, v from nids order by n"), "#1|7;#2|1;#3|2;");
    EXPECT_EQ(rows("select @@identity"), "#3;");
    ok("create table plain (a int)\ninsert plain values (1)");
    EXPECT_EQ(rows("select @@identity"), "#0;");
    // A number once given out is not given again.
    ok("delete ids where id = 2\ninsert ids (name) values ('c')");
    EXPECT_EQ(rows("select max(id) from ids"), "3;");
    RecordingSink f = ok("select id from ids");
    EXPECT_TRUE(f.results.at(0).columns.at(0).identity);
}

TEST_F(EngineTest, IdentityValuesAreTheServersUnlessIdentityInsertIsOn)
{
    ok("create table ids (id int identity, name varchar(10) null)");
    RecordingSink s = run("insert ids (id, name) values (10, 'x')");
    ASSERT_EQ(s.errors(), std::vector<std::int32_t>{584});
    EXPECT_EQ(s.messages[0].text, "Explicit value specified for identity field in table 'ids' when IDENTITY_INSERT is set to OFF.");
    RecordingSink u = run("update ids set id = 5");
    EXPECT_EQ(u.errors(), std::vector<std::int32_t>{7744});
    ok("set identity_insert ids on\ninsert ids (id, name) values (10, 'x')\nset identity_insert ids off\ninsert ids (name) values ('y')");
    EXPECT_EQ(rows("select id, name from ids order by id"), "10|x;11|y;");
    RecordingSink bad = run("create table bad (id numeric(10,2) identity)");
    EXPECT_EQ(bad.errors(), std::vector<std::int32_t>{2749});
}

TEST_F(EngineTest, IdentityIsPerConnection)
{
    ok("create table ids (id int identity, name varchar(10) null)");
    auto other = server_->openSession("sa", "test", "host");
    ok("insert ids (name) values ('a')");
    ok("insert ids (name) values ('b')", other.get());
    EXPECT_EQ(rows("select @@identity"), "#1;");
    EXPECT_EQ(rows("select @@identity", other.get()), "#2;");
}

TEST_F(EngineTest, SelectIntoCreatesAndFillsATable)
{
    ok("create table src (id int identity, name varchar(10), price money null, qty numeric(6,2) null)");
    ok("insert src (name, price, qty) values ('a', $1.25, 2.5)\ninsert src (name, price, qty) values ('b', null, 1)");
    RecordingSink s = ok("select id, name, total = price * 2, qty into copy from src where id > 0");
    ASSERT_FALSE(s.dones.empty());
    EXPECT_EQ(s.dones.back().count, 2);
    EXPECT_TRUE(s.results.empty());
    EXPECT_EQ(rows("select id, name, total, qty from copy order by id"), "1|a|$2.5000|#250;2|b|NULL|#100;");
    RecordingSink f = ok("select * from copy");
    EXPECT_EQ(f.results.at(0).columns.at(2).type, SybType::MoneyN);
    EXPECT_TRUE(f.results.at(0).columns.at(0).identity);
    ok("insert copy (name) values ('c')");
    EXPECT_EQ(rows("select max(id) from copy"), "3;");
    RecordingSink again = run("select * into copy from src");
    EXPECT_EQ(again.errors(), std::vector<std::int32_t>{2714});
    RecordingSink inTran = run("begin tran\nselect * into other from src");
    EXPECT_EQ(inTran.errors(), std::vector<std::int32_t>{226});
    ok("rollback");
}

TEST_F(EngineTest, TemporaryTablesBelongToTheirConnection)
{
    ok("create table #work (id int, v varchar(10) null)\ninsert #work values (1, 'a')");
    EXPECT_EQ(rows("select #work.id, w.v from #work, #work w"), "1|a;");
    EXPECT_EQ(rows("select count(*) from tempdb..sysobjects where name like '#work%'"), "1;");
    EXPECT_EQ(rows("select case when object_id('tempdb..#work') = object_id('#work') then 1 else 0 end"), "1;");
    EXPECT_EQ(rows("select object_id('tempdb..#nosuch')"), "NULL;");
    auto other = server_->openSession("sa", "test", "host");
    RecordingSink hidden = run("select * from #work", other.get());
    EXPECT_EQ(hidden.errors(), std::vector<std::int32_t>{208});
    ok("create table #work (x int)\ninsert #work values (9)", other.get());
    EXPECT_EQ(rows("select * from #work", other.get()), "9;");
    EXPECT_EQ(rows("select id from #work"), "1;");
    ok("select id * 10 as big into #copy from #work");
    EXPECT_EQ(rows("select big from tempdb..#copy"), "10;");
    other->close();
    EXPECT_EQ(rows("select count(*) from tempdb..sysobjects where name like '#%'"), "2;");
    ok("drop table #copy\nupdate #work set v = 'b'\ndelete #work where id = 2");
    EXPECT_EQ(rows("select v from #work"), "b;");
    session_->close();
    session_ = server_->openSession("sa", "test", "host");
    EXPECT_EQ(rows("select count(*) from tempdb..sysobjects where name like '#%'"), "0;");
}

TEST_F(EngineTest, TempdbIsADatabaseOfItsOwn)
{
    EXPECT_EQ(rows("select db_id('tempdb')"), "2;");
    ok("use tempdb");
    ok("create table shared (a int)\ninsert shared values (1)\ncreate table #mine (b int)");
    ok("use master");
    EXPECT_EQ(rows("select a from tempdb..shared"), "1;");
    EXPECT_EQ(rows("select count(*) from tempdb..sysobjects where name like '#mine%'"), "1;");
    EXPECT_EQ(rows("select name from sysusers order by uid"), "public;dbo;");
}

TEST_F(EngineTest, StarEqualsJoinsKeepEveryRowOfTheOuterTable)
{
    ok("create table a (id int, n varchar(5))\ncreate table b (id int, v varchar(5))");
    ok("insert a values (1, 'one') insert a values (2, 'two') insert a values (3, 'three')\n"
       "insert b values (1, 'x') insert b values (3, 'y')");
    EXPECT_EQ(rows("select a.id, b.v from a, b where a.id *= b.id order by a.id"), "1|x;2|NULL;3|y;");
    EXPECT_EQ(rows("select a.id, b.v from b, a where b.id =* a.id order by a.id"), "1|x;2|NULL;3|y;");
    EXPECT_EQ(rows("select a.id, b.v from a, b where a.id > 1 and a.id *= b.id order by 1"), "2|NULL;3|y;");
    EXPECT_EQ(rows("select count(*) from a, b where a.id *= b.id and b.v = 'x'"), "1;");
    EXPECT_EQ(rows("select a.id * 2 from a where a.id = 1"), "2;");
}

TEST_F(EngineTest, ExecOfAStringRunsItAsABatch)
{
    EXPECT_EQ(rows("exec ('select 1 + 1')"), "2;");
    EXPECT_EQ(rows("declare @t varchar(50)\nselect @t = 'sel' + 'ect 5'\nexecute (@t)"), "5;");
    ok("exec ('create table made (a int) insert made values (4)')");
    EXPECT_EQ(rows("select a from made"), "4;");
    RecordingSink s = run("exec ('select @nope')\nselect 6");
    EXPECT_EQ(s.errors(), std::vector<std::int32_t>{137});
    ASSERT_FALSE(s.results.empty());
    EXPECT_EQ(showRows(s.results.back()), "6;");
}

const SyntaxCase kProcedures[] = {
    {"create procedure #t !!! as select 1", 102, "Incorrect syntax near '!'."},
    {"create procedure p1 @a nosuchtype as select 1", 2715, "Can't find type 'nosuchtype'."},
    {"create procedure p2 @a int, @a int as select 1", 134,
     "The variable name '@a' has already been declared. Variable names must be unique within a query batch or stored procedure."},
    {"create procedure p3 as !!!", 102, "Incorrect syntax near '!'."},
    {"create procedure p4 as begin select 1", 102, "Incorrect syntax near 'end of batch'."},
};

TEST_F(EngineTest, CreateProcedureChecksItsTextWhenItIsCreated)
{
    for (const SyntaxCase& c : kProcedures) {
        SCOPED_TRACE(c.sql);
        RecordingSink s = run(c.sql);
        ASSERT_EQ(s.errors(), std::vector<std::int32_t>{c.number}) << s.messageText();
        EXPECT_EQ(s.messages[0].text, c.text);
    }
    EXPECT_EQ(rows("select count(*) from sysobjects where type = 'P'"), "0;");
}

TEST_F(EngineTest, NationalAndUnicodeCharacterTypesAreCharAndVarchar)
{
    ok("create table nat (a nchar(3), b nvarchar(10), c unichar(2) null, d univarchar(5) null)");
    RecordingSink s = ok("insert nat values ('x', 'yz', 'u', 'v')\nselect * from nat");
    const auto& cols = s.results.at(0).columns;
    ASSERT_EQ(cols.size(), 4u);
    EXPECT_EQ(cols[0].type, SybType::Char);
    EXPECT_EQ(cols[0].maxLength, 3);
    EXPECT_EQ(cols[1].type, SybType::VarChar);
    EXPECT_EQ(cols[3].maxLength, 5);
    EXPECT_EQ(showRows(s.results.at(0)), "x  |yz|u|v;");
    EXPECT_EQ(rows("select count(*) from systypes where name in ('nchar', 'nvarchar')"), "2;");
}

TEST_F(EngineTest, EmptyStringInATextColumnIsOneBlank)
{
    ok("create table notes (id int, t text null, v varchar(10) null)");
    ok("insert notes values (1, '', '')");
    EXPECT_EQ(rows("select t, v, datalength(t) from notes"), " | |1;");
}

TEST_F(EngineTest, NotNullCharAndBinaryAreStoredAtTheirFullLength)
{
    ok("create table fixed (c char(5) not null, cn char(5) null, b binary(4) not null, bn binary(4) null)");
    ok("insert fixed values ('ab', 'ab', 0x01, 0x01)");
    EXPECT_EQ(rows("select datalength(c), datalength(cn), datalength(b), datalength(bn), c + '|', cn + '|' from fixed"),
              "5|2|4|1|ab   ||ab|;");
    ok("update fixed set c = 'x', b = 0x0203");
    EXPECT_EQ(rows("select datalength(c), datalength(b), c + '|' from fixed where c = 'x' and b = 0x02030000"), "5|4|x    |;")
        << "blanks and zeros are stored; trailing blanks do not count in comparisons";
    ok("insert fixed (c, b) select cn, bn from fixed");
    EXPECT_EQ(rows("select datalength(c), datalength(b) from fixed where cn is null"), "5|4;");
}

// Each batch starts with "insert checked values (1)", which must not run.
const char* const kRefusedBatches[] = {
    "select * from missing",
    "select * from checked, missing",
    "select * from checked a join missing b on a.a = b.a",
    "select a from checked where a in (select a from missing)",
    "if 1 = 1 begin delete missing end",
    "if exists (select 1 from missing) print 'x'",
    "update missing set a = 1",
    "insert into missing values (1)",
    "delete from missing where a = 1",
    "truncate table missing",
};

TEST_F(EngineTest, BatchNamingAMissingTableIsRefusedBeforeItRuns)
{
    ok("create table checked (a int)");
    for (const char* batch : kRefusedBatches) {
        SCOPED_TRACE(batch);
        RecordingSink r = run(std::string("insert checked values (1) print 'ran' ") + batch);
        EXPECT_EQ(r.errors(), std::vector<std::int32_t>{208});
        EXPECT_EQ(r.messages.size(), 1u) << r.messageText();
        EXPECT_EQ(rows("select count(*) from checked"), "0;");
    }
}

const char* const kAcceptedBatches[] = {
    "create table made (a int) insert made values (1) select * from made drop table made",
    "select a into #copy from checked select * from #copy drop table #copy",
    "update checked set a = 2 from checked c2 where c2.a = 9",
    "select * from ..checked",
    "insert bulk checked (a int)",
    "select x.a from master..checked x holdlock, checked c2 (index i) where x.a = c2.a",
    "if object_id('missing') is null print 'none'",
    "create procedure later as select * from missing_yet",
};

TEST_F(EngineTest, TablesMadeByTheBatchAndOtherFormsOfNamesPassTheCheck)
{
    ok("create table checked (a int) create index i on checked (a)");
    for (const char* batch : kAcceptedBatches) {
        SCOPED_TRACE(batch);
        ok(batch);
    }
}

struct ErrorCase {
    const char* sql;
    std::int32_t number;
};

const ErrorCase kValueErrors[] = {
    {"select '41' + 1", 257},
    {"select 2 + 'x'", 257},
    {"declare @n int select @n = 1 select 'a' + @n", 257},
    {"select dateadd(year, 9000, '2000-01-01')", 517},
    {"select dateadd(day, -1, '1753-01-01')", 517},
    {"select dateadd(month, 1, '9999-12-15')", 517},
};

const ExpressionValue kValuesAtTheEdges[] = {
    {"'41' + '1'", "411"},
    {"'41' + null", "NULL"},
    {"convert(int, '41') + 1", "42"},
    {"datepart(yy, dateadd(day, 1, '9999-12-30'))", "9999"},
};

TEST_F(EngineTest, StringPlusNumberAndDatesOutOfRangeAreErrors)
{
    for (const ErrorCase& c : kValueErrors) {
        SCOPED_TRACE(c.sql);
        RecordingSink s = run(c.sql);
        EXPECT_EQ(s.errors(), std::vector<std::int32_t>{c.number}) << s.messageText();
    }
    expectValues(kValuesAtTheEdges);
}

TEST_F(EngineTest, DotDotNamesTheCurrentDatabasesTable)
{
    ok("create table dotted (a int) insert ..dotted values (1)");
    EXPECT_EQ(rows("select a from ..dotted"), "1;");
    EXPECT_EQ(rows("update ..dotted set a = 2 select a from master..dotted"), "2;");
}

}  // namespace
}  // namespace tdslite::test
