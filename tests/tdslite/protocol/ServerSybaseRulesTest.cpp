// Rules a Sybase server enforces and tdslite follows, through DB-Library:
// what a procedure's body is checked for when it is created, illegal outer
// joins, integer sums beyond int, national strings and cast(), cursors read
// as they are fetched and ended with the procedure that declared them,
// char and binary columns longer than 255 bytes returned whole, chained
// transactions, "use" of the current database and fixed-length columns.
#include "ServerFixture.h"

namespace tdslite::testing {
namespace {

// Each test on a connection of its own.
class TdsliteSybaseRules : public TdsliteServer {
protected:
    void SetUp() override {
        TdsliteServer::SetUp();
        db_ = connect();
        ASSERT_TRUE(db_) << LastMessage();
        p = db_.get();
    }

    DbProcess db_;
    DBPROCESS* p = nullptr;
};

struct Refused {
    const char* setup;   // run first, must succeed
    const char* sql;
    int number;
    int severity;
};

TEST_F(TdsliteSybaseRules, MistakesGiveSybaseNumbersAndSeverities) {
    const Refused cases[] = {
        {"", "create procedure bad_fn as select nchar(65)", 195, 15},
        {"", "create procedure bad_fn2 @a int as if @a > 0 select 1 else select no_such_function(@a)", 195, 15},
        {"", "create procedure bad_var as select @nowhere", 137, 15},
        {"", "create procedure bad_var2 as select @late declare @late int", 137, 15},
        {"create table oj1 (a int, b int) create table oj2 (a int, c int)",
         "select * from oj1, oj2 where oj1.a *= oj2.a or oj1.b = 1", 301, 16},
        {"", "select * from oj1, oj2 where (oj1.a *= oj2.a)", 301, 16},
        {"", "select * from oj1, oj2 where oj1.b = 1 and not (oj2.a =* oj1.a or oj1.b = 2)", 301, 16},
        {"create table big (v int) insert big values (2000000000) insert big values (2000000000)",
         "select sum(v) from big", 3606, 16},
        {"", "select v from big compute sum(v)", 3606, 16},
        {"", "select cast('abc' as int)", 249, 16},
        {"", "select cast(1 int)", 102, 15},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.sql);
        if (*c.setup) exec(p, c.setup);
        ClearMessages();
        RunBatch(p, c.sql);
        const auto m = Messages();
        ASSERT_FALSE(m.empty());
        EXPECT_EQ(m.front().number, c.number) << m.front().text;
        EXPECT_EQ(m.front().severity, c.severity);
    }
    EXPECT_EQ(scalar(p, "select isnull(object_id('bad_fn'), 0) + isnull(object_id('bad_var'), 0)"), "0")
        << "a refused procedure is not created";
}

TEST_F(TdsliteSybaseRules, ProceduresCheckFunctionsAndVariablesButLookTablesUpWhenRun) {
    exec(p, "create procedure later_table @n int as\n"
            "  declare @twice int, @c int\n"
            "  select @twice = convert(int, @n * 2), @c = cast(@n as int)\n"
            "  exec @c = later_helper @arg = @twice\n"
            "  select count(*), sum(@twice) from made_later");
    exec(p, "create procedure later_helper @arg int as return @arg");
    ClearMessages();
    EXPECT_FALSE(RunBatch(p, "exec later_table 1").ok);
    EXPECT_TRUE(HasMessage(208)) << "the table is looked up when the procedure runs" << LastMessage();
    exec(p, "create table made_later (a int) insert made_later values (5)");
    const auto r = exec(p, "exec later_table 21");
    ASSERT_FALSE(r.sets.empty());
    EXPECT_EQ(r.sets.back().rows, (std::vector<std::vector<std::string>>{{"1", "42"}}));
    // A Sybase built-in tdslite does not compute: the procedure is created,
    // the call fails when it runs; permissions are granted as on a server.
    exec(p, "create procedure first_key @t varchar(30) as select index_col(@t, 1, 1)");
    exec(p, "grant execute on first_key to public\ngrant select, insert on made_later to public");
    ClearMessages();
    EXPECT_FALSE(RunBatch(p, "exec first_key 'made_later'").ok);
    EXPECT_TRUE(HasMessage(195)) << LastMessage();
}

TEST_F(TdsliteSybaseRules, NationalStringsAndCast) {
    EXPECT_EQ(scalar(p, "select N'it''s'"), "it's");
    EXPECT_EQ(scalar(p, "select cast(12.5 as numeric(6,2))"), scalar(p, "select convert(numeric(6,2), 12.5)"));
    EXPECT_EQ(scalar(p, "select cast(cast(65 as varchar(3)) + 'x' as varchar(10))"), "65x");
    exec(p, "create procedure national_default @s nvarchar(20) = N'hello' as select @s");
    EXPECT_EQ(scalar(p, "exec national_default"), "hello");
}

TEST_F(TdsliteSybaseRules, IntegerSumsWithinIntAndExactSumsBeyond) {
    exec(p, "create table sums (v int) insert sums values (2147483000) insert sums values (647) "
            "insert sums values (-2147483000)");
    EXPECT_EQ(scalar(p, "select sum(v) from sums"), "647");
    EXPECT_EQ(scalar(p, "select sum(v) from sums where v > 0"), "2147483647");
    EXPECT_EQ(scalar(p, "select sum(convert(numeric(12,0), v) * 2) from sums where v > 0"), "4294967294");
}

TEST_F(TdsliteSybaseRules, AProcedureCursorEndsWithItAndHidesTheCallersForItsTime) {
    exec(p, "create table letters (n int, l char(1)) "
            "insert letters values (1, 'a') insert letters values (2, 'b') insert letters values (3, 'c')\n"
            "create procedure first_letter @out char(1) output as\n"
            "  declare c cursor for select l from letters order by n desc\n"
            "  open c\n"
            "  fetch c into @out");
    exec(p, "declare c cursor for select n from letters order by n\nopen c\nfetch c");
    const auto r = exec(p, "declare @l char(1)\nexec first_letter @l output\nselect @l\nfetch c");
    ASSERT_GE(r.sets.size(), 2u);
    EXPECT_EQ(r.sets[r.sets.size() - 2].rows, (std::vector<std::vector<std::string>>{{"c"}}))
        << "the procedure read its own cursor";
    EXPECT_EQ(r.sets.back().rows, (std::vector<std::vector<std::string>>{{"2"}}))
        << "the caller's cursor goes on where it was";
    exec(p, "close c deallocate c");
    ClearMessages();
    EXPECT_FALSE(RunBatch(p, "exec first_letter null\nfetch c").ok);
    EXPECT_TRUE(HasMessage(557)) << "the procedure's cursor was deallocated when it ended" << LastMessage();
}

TEST_F(TdsliteSybaseRules, CursorRowsSurviveWritesOfBothConnections) {
    auto other = connect();
    ASSERT_TRUE(other);
    exec(p, "create table walked (n int) create table seen (n int)\n"
            "declare @i int select @i = 1 while @i <= 300 begin insert walked values (@i) select @i = @i + 1 end");
    exec(p, "declare w cursor for select n from walked order by n\nopen w\n"
            "declare @n int fetch w into @n insert seen values (@n)");
    // Another connection commits while the cursor is part way; this one then
    // writes between fetches: every row still comes, once.
    exec(other.get(), "insert walked values (1000)");
    const auto r = exec(p, "declare @n int, @count int select @count = 1\n"
                           "fetch w into @n\n"
                           "while @@sqlstatus = 0 begin\n"
                           "  insert seen values (@n)\n"
                           "  select @count = @count + 1\n"
                           "  fetch w into @n\n"
                           "end\n"
                           "close w deallocate w\n"
                           "select @count, sum(n) from seen");
    ASSERT_FALSE(r.sets.empty());
    ASSERT_EQ(r.sets.back().rows.size(), 1u);
    const auto& row = r.sets.back().rows[0];
    EXPECT_TRUE(row == (std::vector<std::string>{"300", "45150"}) || row == (std::vector<std::string>{"301", "46150"}))
        << row[0] << " rows, sum " << row[1];
}

TEST_F(TdsliteSybaseRules, LongCharAndBinaryColumnsComeBackWhole) {
    exec(p, "create table wide (k int, v varchar(700) null, b varbinary(400) null, e varchar(300) null)\n"
            "insert wide values (1, replicate('0123456789', 25) + replicate('abcdefghij', 25) + 'z', null, '')");
    exec(p, "update wide set b = convert(varbinary(400), substring(v, 1, 200) + substring(v, 201, 100))");
    ASSERT_TRUE(Send(p, "select v, b, e, datalength(v) from wide"));
    ASSERT_EQ(dbresults(p), SUCCEED);
    EXPECT_EQ(dbcoltype(p, 1), SYBCHAR);
    EXPECT_EQ(dbcollen(p, 1), 700);
    ASSERT_EQ(dbnextrow(p), REG_ROW);
    const std::string v(reinterpret_cast<char*>(dbdata(p, 1)), static_cast<std::size_t>(dbdatlen(p, 1)));
    EXPECT_EQ(v.size(), 501u);
    EXPECT_EQ(v.substr(495), "fghijz");
    EXPECT_EQ(dbdatlen(p, 2), 300);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dbdata(p, 2)), 300), v.substr(0, 300));
    EXPECT_EQ(dbdatlen(p, 3), 1) << "an empty varchar is one blank, long or short";
    EXPECT_EQ(ColumnText(p, 4), "501");
    while (dbnextrow(p) != NO_MORE_ROWS) {
    }
    while (dbresults(p) != NO_MORE_RESULTS) {
    }
}

TEST_F(TdsliteSybaseRules, ChainedModeRollbackUndoesAnInsert) {
    exec(p, "create table chained_rows (k int)");
    exec(p, "set chained on");
    exec(p, "insert chained_rows values (1)");
    EXPECT_EQ(scalar(p, "select @@trancount"), "1");
    ClearMessages();
    exec(p, "rollback tran");
    EXPECT_TRUE(Errors().empty()) << LastMessage();
    EXPECT_EQ(scalar(p, "select count(*) from chained_rows"), "0");
    exec(p, "commit tran set chained off");
    EXPECT_EQ(scalar(p, "select @@trancount, @@tranchained"), "0");
}

TEST_F(TdsliteSybaseRules, UseOfTheCurrentDatabaseAnswersChangedContext) {
    for (const char* sql : {"use master", "use master use master"}) {
        SCOPED_TRACE(sql);
        ClearMessages();
        exec(p, sql);
        const auto m = Messages();
        ASSERT_FALSE(m.empty());
        EXPECT_EQ(m.back().number, 5701);
    }
}

TEST_F(TdsliteSybaseRules, NotNullCharComesBackAtItsFullLength) {
    exec(p, "create table fixed_width (c char(6) not null, v char(6) null) insert fixed_width values ('ab', 'ab')");
    ASSERT_TRUE(Send(p, "select c, v from fixed_width"));
    ASSERT_EQ(dbresults(p), SUCCEED);
    ASSERT_EQ(dbnextrow(p), REG_ROW);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dbdata(p, 1)), static_cast<std::size_t>(dbdatlen(p, 1))), "ab    ");
    EXPECT_EQ(dbdatlen(p, 2), 2);
    while (dbnextrow(p) != NO_MORE_ROWS) {
    }
    while (dbresults(p) != NO_MORE_RESULTS) {
    }
}

}  // namespace
}  // namespace tdslite::testing
