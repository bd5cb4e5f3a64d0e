// Cursors in language batches: declare, open, fetch (one-row results, into
// variables, @@sqlstatus at the end), close and reopen, deallocate, set
// rowcount, table changes while open, and Sybase's messages for a cursor
// used the wrong way.
#include "RecordingSink.h"

namespace tdslite::test {
namespace {

class CursorTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ok("create table pet (id int, name varchar(10)) insert pet values (1, 'cat') insert pet values (2, 'dog') "
           "insert pet values (3, 'eel')");
        ok("declare pets cursor for select id, name from pet where id > 1 order by id for read only");
    }
};

TEST_F(CursorTest, FetchReturnsOneRowAtATimeUntilTheEnd)
{
    ok("open pets");
    const RecordingSink r = ok("fetch pets fetch next pets fetch pets select @@sqlstatus");
    ASSERT_EQ(r.results.size(), 4u);
    EXPECT_EQ(showRows(r.results[0]), "2|dog;");
    EXPECT_EQ(showRows(r.results[1]), "3|eel;");
    EXPECT_EQ(showRows(r.results[2]), "") << "past the end: the format, no row";
    EXPECT_EQ(showRows(r.results[3]), "2;") << "@@sqlstatus 2: no more rows";
    ok("close pets open pets");
    EXPECT_EQ(rows("fetch pets"), "2|dog;") << "reopening starts again";
}

TEST_F(CursorTest, FetchIntoVariables)
{
    ok("open pets");
    EXPECT_EQ(rows("declare @id int, @name varchar(10) fetch pets into @id, @name select @id, @name, @@sqlstatus"),
              "2|dog|0;");
}

TEST_F(CursorTest, TheCursorSeesVariablesWhenItOpens)
{
    ok("declare late cursor for select name from pet where id = @want");
    EXPECT_EQ(rows("declare @want int select @want = 3 open late fetch late"), "eel;");
}

TEST_F(CursorTest, SetRowcountAtOpenLimitsTheRows)
{
    ok("set rowcount 1 open pets set rowcount 0");
    EXPECT_EQ(rows("fetch pets"), "2|dog;");
    EXPECT_EQ(rows("fetch pets"), "");
    EXPECT_EQ(rows("select @@sqlstatus"), "2;");
}

TEST_F(CursorTest, RowsStillToComeSurviveChangesToTheTables)
{
    ok("open pets");
    EXPECT_EQ(rows("fetch pets"), "2|dog;");
    // A new table, a rolled-back insert and a dropped table while the cursor reads.
    ok("create table other (a int) begin tran insert other values (1) rollback tran drop table other");
    EXPECT_EQ(rows("fetch pets"), "3|eel;");
    EXPECT_EQ(rows("fetch pets"), "");
    EXPECT_EQ(rows("select @@sqlstatus"), "2;");
}

struct MisuseCase {
    const char* batch;
    std::int32_t error;
};

const MisuseCase kMisuse[] = {
    {"fetch pets", 558},                                            // never opened
    {"open pets open pets", 559},                                   // opened twice
    {"close pets", 558},                                            // closing a closed cursor
    {"open nosuch", 557},
    {"fetch nosuch", 557},
    {"deallocate cursor nosuch", 557},
    {"declare pets cursor for select 1", 552},                      // the name is taken
    {"open pets declare @a int fetch pets into @a", 562},           // two columns, one variable
    {"declare bad cursor for select id from pet for read", 102},
};

TEST_F(CursorTest, MisuseGivesSybaseMessages)
{
    for (const MisuseCase& c : kMisuse) {
        SCOPED_TRACE(c.batch);
        RecordingSink r = run(c.batch);
        ASSERT_EQ(r.errors(), std::vector<std::int32_t>{c.error}) << r.messageText();
        EXPECT_EQ(r.messages.back().severity, c.error == 102 ? 15 : 16);
        run("close pets");
    }
}

TEST_F(CursorTest, DeallocateForgetsTheCursorEvenWhenOpen)
{
    ok("open pets deallocate pets");
    EXPECT_EQ(run("fetch pets").errors(), std::vector<std::int32_t>{557});
    ok("declare pets cursor for select name from pet where id = 1");
    EXPECT_EQ(rows("open pets fetch pets"), "cat;");
}

}  // namespace
}  // namespace tdslite::test
