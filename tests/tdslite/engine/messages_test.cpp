// Messages and DONE tokens: Sybase's error numbers and severities for what
// users get wrong, print and raiserror, and the DONE status bits.
#include "RecordingSink.h"

namespace tdslite::test {
namespace {

struct ErrorCase {
    const char* setup;
    const char* sql;
    std::int32_t number;
    std::uint8_t severity;
};

const ErrorCase kErrors[] = {
    {"", "select (1", 102, 15},
    {"", "select * from nosuch", 208, 16},
    {"create table e1 (a int)", "select b from e1", 207, 16},
    {"create table e2 (a int) create table e3 (a int)", "select a from e2, e3", 209, 16},
    {"", "exec nosuch_proc", 2812, 16},
    {"", "nosuch_proc 1, 2", 2812, 16},
    {"create table e4 (a int) create unique index ix on e4 (a) insert e4 values (1)", "insert e4 values (1)", 2601, 14},
    {"create table e5 (a int not null, b int null)", "insert e5 (b) values (1)", 233, 16},
    {"create table e6 (a int)", "insert e6 values (1, 2)", 213, 16},
    {"", "select @undeclared", 137, 15},
    {"", "declare @x int declare @x int", 134, 15},
    {"", "commit tran", 3902, 16},
    {"", "rollback tran", 3903, 16},
    {"", "select convert(int, 'abc')", 249, 16},
    {"", "use nosuchdb", 911, 16},
    {"create table e7 (a int)", "create table e7 (b int)", 2714, 16},
    {"", "drop table nosuch", 3701, 11},
    {"create table e8 (a tinyint)", "insert e8 values (300)", 220, 16},
    {"", "select nosuch_function(1)", 195, 15},
    {"", "select 'unterminated", 102, 15},
    {"create table e9 (a int)", "alter table e9 add b int not null", 4901, 16},
};

TEST_F(EngineTest, UserMistakesGiveSybaseErrorNumbersAndSeverities)
{
    for (const ErrorCase& c : kErrors) {
        SCOPED_TRACE(c.sql);
        if (*c.setup) ok(c.setup);
        RecordingSink s = run(c.sql);
        ASSERT_FALSE(s.messages.empty());
        EXPECT_EQ(s.messages.front().number, c.number) << s.messageText();
        EXPECT_EQ(s.messages.front().severity, c.severity);
        ASSERT_FALSE(s.dones.empty());
        EXPECT_TRUE(s.dones.back().status & kDoneError) << "the statement's DONE carries the error bit";
        EXPECT_FALSE(s.dones.back().status & kDoneMore);
    }
}

TEST_F(EngineTest, DuplicateKeyNamesTableAndIndexAndLeavesFirstRow)
{
    ok("create table dup (k int, v varchar(5)) create unique index dup_k on dup (k) insert dup values (1, 'one')");
    RecordingSink s = run("insert dup values (1, 'two')");
    ASSERT_EQ(s.errors(), std::vector<std::int32_t>{2601});
    EXPECT_NE(s.messages[0].text.find("'dup'"), std::string::npos) << s.messages[0].text;
    EXPECT_NE(s.messages[0].text.find("dup_k"), std::string::npos) << s.messages[0].text;
    EXPECT_EQ(rows("select v from dup"), "one;");
}

TEST_F(EngineTest, RuntimeErrorEndsOnlyItsStatementButNameErrorsEndTheBatch)
{
    ok("create table rt (a int) create unique index rt_a on rt (a) insert rt values (1)");
    RecordingSink dup = run("insert rt values (1) select count(*) from rt");
    EXPECT_EQ(dup.errors(), std::vector<std::int32_t>{2601});
    ASSERT_EQ(dup.results.size(), 1u) << "the batch goes on after a duplicate key";
    EXPECT_EQ(showRows(dup.results[0]), "1;");

    RecordingSink missing = run("select * from nosuch select 1");
    EXPECT_EQ(missing.errors(), std::vector<std::int32_t>{208});
    EXPECT_TRUE(missing.results.empty()) << "an unknown object ends the batch";
}

TEST_F(EngineTest, DoneTokensCarryMoreCountErrorAndTransactionBits)
{
    ok("create table d (a int)");
    RecordingSink s = run("insert d values (1) insert d values (2) select a from d update d set a = 3 where a = 9");
    ASSERT_EQ(s.dones.size(), 4u);
    EXPECT_EQ(s.dones[0].status, kDoneMore | kDoneCount);
    EXPECT_EQ(s.dones[0].count, 1);
    EXPECT_EQ(s.dones[2].status, kDoneMore | kDoneCount);
    EXPECT_EQ(s.dones[2].count, 2);
    EXPECT_EQ(s.dones[3].status, kDoneCount) << "the last DONE has no more bit";
    EXPECT_EQ(s.dones[3].count, 0);

    RecordingSink nocount = ok("set nocount on select a from d");
    EXPECT_EQ(nocount.dones.back().status, kDoneFinal);

    RecordingSink tran = ok("set nocount off begin tran insert d values (4)");
    EXPECT_EQ(tran.dones.back().status, kDoneCount | kDoneInTransaction);
    ok("rollback tran");

    RecordingSink ddl = ok("create table d2 (a int)");
    ASSERT_EQ(ddl.dones.size(), 1u);
    EXPECT_EQ(ddl.dones[0].status, kDoneFinal);

    RecordingSink empty = ok("");
    ASSERT_EQ(empty.dones.size(), 1u) << "an empty batch still ends with a DONE";
}

TEST_F(EngineTest, PrintAndRaiserrorSendMessages)
{
    RecordingSink p = ok("declare @n int select @n = 5 print 'value %1!', @n");
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0].number, 0);
    EXPECT_EQ(p.messages[0].severity, 0);
    EXPECT_EQ(p.messages[0].text, "value 5");

    RecordingSink r = run("raiserror 20001 \"bad thing\" select @@error");
    ASSERT_EQ(r.errors(), std::vector<std::int32_t>{20001});
    EXPECT_EQ(r.messages[0].text, "bad thing");
    ASSERT_EQ(r.results.size(), 1u) << "raiserror does not end the batch";
    EXPECT_EQ(showRows(r.results[0]), "20001;");
}

TEST_F(EngineTest, ErrorMessagesInProceduresNameTheProcedureAndLine)
{
    ok("create procedure failing as\nselect 1\nselect * from nosuch");
    RecordingSink s = run("exec failing");
    ASSERT_EQ(s.errors(), std::vector<std::int32_t>{208});
    EXPECT_EQ(s.messages[0].procedure, "failing");
    EXPECT_EQ(s.messages[0].line, 3);
}

}  // namespace
}  // namespace tdslite::test
