// Queries and changes: joins, grouping, ordering, compute rows, insert with
// and without into, insert ... select, update and delete with set rowcount,
// the timestamp column, browse mode, views, streaming with cancel.
#include "RecordingSink.h"

namespace tdslite::test {
namespace {

class DmlTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ok("create table dept (id int, name varchar(10))"
           " insert dept values (1, 'eng') insert into dept (id, name) values (2, \"ops\")"
           " create table emp (id int, dept int, name varchar(10), pay money, hired datetime null)"
           " insert emp values (1, 1, 'ann', $100, '2020-01-02')"
           " insert emp values (2, 1, 'bob', $50, null)"
           " insert emp (id, dept, name, pay) values (3, 2, 'cy', $70)");
    }
};

struct QueryCase {
    const char* sql;
    const char* expected;
};

const QueryCase kQueries[] = {
    {"select e.name, d.name from emp e, dept d where e.dept = d.id order by e.id", "ann|eng;bob|eng;cy|ops;"},
    {"select emp.name from emp join dept on emp.dept = dept.id where dept.name = 'ops'", "cy;"},
    {"select d.name, count(*), sum(pay) from emp, dept d where dept = d.id group by d.name having count(*) > 1",
     "eng|2|$150.0000;"},
    {"select name from emp where pay >= $70 order by pay desc", "ann;cy;"},
    {"select name from emp where hired = null", "bob;cy;"},
    {"select name from emp where hired != null", "ann;"},
    {"select name from emp where hired > 'Jan 1 2020'", "ann;"},
    {"select name from emp where name like 'b%' or id in (3)", "bob;cy;"},
    {"select name from emp where name like '[ab]%' order by name", "ann;bob;"},
    {"select name from emp where id between 2 and 3 and exists (select * from dept where id = emp.dept)", "bob;cy;"},
    {"select max(pay), min(name), avg(id) from emp", "$100.0000|ann|2;"},
    {"select name from emp where pay = (select max(pay) from emp)", "ann;"},
    {"select distinct dept from emp order by dept", "1;2;"},
    {"select name + '-' + convert(varchar, id) from emp where id = 1", "ann-1;"},
    {"select id from emp union select id from dept order by 1", "1;2;3;"},
};

TEST_F(DmlTest, SelectsWithJoinsWhereGroupingAndOrdering)
{
    for (const QueryCase& c : kQueries) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(rows(c.sql), c.expected);
    }
}

TEST_F(DmlTest, OrderByIsReportedWithTheSelectListColumns)
{
    RecordingSink s = ok("select name, id from emp order by id desc, name");
    ASSERT_EQ(s.results.size(), 1u);
    EXPECT_EQ(s.results[0].orderBy, (std::vector<std::uint8_t>{2, 1}));
}

TEST_F(DmlTest, ComputeRowsFollowEachGroupAndTheEnd)
{
    RecordingSink s = ok("select dept, pay from emp order by dept, id compute sum(pay), count(pay) by dept compute max(pay)");
    ASSERT_EQ(s.results.size(), 1u);
    const ResultSet& r = s.results[0];
    ASSERT_EQ(r.computeFormats.size(), 2u);
    EXPECT_EQ(r.computeFormats[0].at(0).op, 0x4d);
    EXPECT_EQ(r.computeFormats[0].at(0).operandColumn, 2);
    EXPECT_EQ(r.computeFormats[0].at(1).op, 0x4b);
    EXPECT_EQ(r.computeFormats[1].at(0).op, 0x52);
    EXPECT_EQ(s.orderText(), "FRRCRCCD");
    ASSERT_EQ(r.computeRows.size(), 3u);
    EXPECT_EQ(r.computeRows[0].first, 1);
    EXPECT_EQ(showRow(r.computeRows[0].second), "$150.0000|2");
    EXPECT_EQ(showRow(r.computeRows[1].second), "$70.0000|1");
    EXPECT_EQ(r.computeRows[2].first, 2);
    EXPECT_EQ(showRow(r.computeRows[2].second), "$100.0000");
}

TEST_F(DmlTest, InsertSelectUpdateDeleteAndRowcount)
{
    ok("create table copy (id int, name varchar(10) null)");
    RecordingSink ins = ok("insert copy select id, name from emp where dept = 1");
    EXPECT_EQ(ins.dones.back().count, 2);
    EXPECT_EQ(rows("select count(*) from copy"), "2;");
    RecordingSink upd = ok("update copy set name = upper(copy.name) from copy, dept where copy.id = dept.id and dept.name = 'eng'");
    EXPECT_EQ(upd.dones.back().count, 1);
    EXPECT_EQ(rows("select name from copy order by id"), "ANN;bob;");
    RecordingSink limited = ok("set rowcount 1 update emp set pay = $1 select name from emp set rowcount 0");
    EXPECT_EQ(limited.dones[1].count, 1) << "set rowcount limits update";
    EXPECT_EQ(limited.results.at(0).rows.size(), 1u) << "set rowcount limits select";
    RecordingSink del = ok("delete from copy where id = 1 delete copy");
    EXPECT_EQ(del.dones[0].count, 1);
    EXPECT_EQ(del.dones[1].count, 1);
}

TEST_F(DmlTest, TimestampIsSetOnInsertAndChangedByEveryUpdate)
{
    ok("create table ts (k int, v int, timestamp) create unique index ts_k on ts (k)"
       " insert ts (k, v) values (1, 1) insert ts values (2, 2, null)");
    RecordingSink first = ok("select timestamp from ts order by k");
    ASSERT_EQ(first.results.at(0).rows.size(), 2u);
    const std::string ts1 = first.results[0].rows[0][0].bytes;
    const std::string ts2 = first.results[0].rows[1][0].bytes;
    EXPECT_EQ(ts1.size(), 8u);
    EXPECT_NE(ts1, ts2) << "unique within the database";
    EXPECT_EQ(first.results[0].columns[0].userType, kTimestampUserType);

    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex = "0x";
    for (unsigned char b : ts1) hex += {kHex[b >> 4], kHex[b & 15]};
    RecordingSink hit = ok("update ts set v = 10 where timestamp=" + hex + " and k=1");
    EXPECT_EQ(hit.dones.back().count, 1);
    RecordingSink stale = ok("update ts set v = 20 where timestamp=" + hex + " and k=1");
    EXPECT_EQ(stale.dones.back().count, 0) << "the first update changed the timestamp";
    EXPECT_EQ(rows("select v from ts where k = 1"), "10;");
}

TEST_F(DmlTest, NullTimestampRowsAreNamedByEqualsNull)
{
    ok("create table late (k int, v int) insert late values (1, 1) alter table late add timestamp null");
    EXPECT_EQ(ok("update late set v = 2 where timestamp=null and k=1").dones.back().count, 1);
    EXPECT_EQ(rows("select count(*) from late where timestamp = null"), "0;") << "the update set a timestamp";
}

TEST_F(DmlTest, BrowseModeAddsHiddenKeyAndTimestampColumns)
{
    ok("create table br (k int, v varchar(5), timestamp) create unique index br_k on br (k) insert br (k, v) values (1, 'x')");
    RecordingSink s = ok("select v from br for browse");
    const auto& cols = s.results.at(0).columns;
    ASSERT_EQ(cols.size(), 3u);
    EXPECT_FALSE(cols[0].hidden);
    EXPECT_TRUE(cols[0].updatable);
    EXPECT_EQ(cols[1].baseColumn, "k");
    EXPECT_TRUE(cols[1].hidden);
    EXPECT_TRUE(cols[1].key);
    EXPECT_EQ(cols[2].baseColumn, "timestamp");
    EXPECT_TRUE(cols[2].hidden);
    EXPECT_TRUE(cols[2].timestamp);
    EXPECT_FALSE(cols[2].updatable);
    EXPECT_EQ(cols[2].table, "br");
    RecordingSink selected = ok("select k, v from br for browse");
    EXPECT_EQ(selected.results.at(0).columns.size(), 3u) << "only the missing timestamp is added";
    EXPECT_TRUE(selected.results[0].columns[0].key);
}

struct NoBrowseCase {
    const char* setup;
    const char* query;
};

const NoBrowseCase kNoBrowse[] = {
    {"create table nb1 (k int, v int, timestamp) create unique index nb1_k on nb1 (k)", "select k, v, timestamp from nb1"},
    {"create table nb2 (k int, v int) create unique index nb2_k on nb2 (k)", "select k, v from nb2 for browse"},
    {"create table nb3 (k int, v int, timestamp)", "select k, v, timestamp from nb3 for browse"},
};

TEST_F(DmlTest, WithoutBrowseModeOrABrowsableTableNoColumnIsMarked)
{
    for (const NoBrowseCase& c : kNoBrowse) {
        SCOPED_TRACE(c.query);
        ok(c.setup);
        RecordingSink s = ok(c.query);
        for (const Column& col : s.results.at(0).columns) {
            EXPECT_FALSE(col.updatable || col.key || col.hidden || col.timestamp) << col.name;
        }
    }
}

TEST_F(DmlTest, ViewsSelectLikeTablesWithCatalogTypes)
{
    ok("create view rich as select name, pay from emp where pay > $60");
    RecordingSink s = ok("select * from rich order by name");
    EXPECT_EQ(showRows(s.results.at(0)), "ann|$100.0000;cy|$70.0000;");
    EXPECT_EQ(static_cast<int>(s.results[0].columns[1].type), static_cast<int>(SybType::Money));
    ok("drop view rich");
    EXPECT_EQ(run("select * from rich").errors(), std::vector<std::int32_t>{208});
}

TEST_F(DmlTest, RowsStreamAndStopWhenTheClientCancels)
{
    ok("create table many (n int) declare @i int select @i = 0 while @i < 500 begin insert many values (@i) select @i = @i + 1 end");
    EXPECT_EQ(rows("select count(*) from many"), "500;");
    RecordingSink sink;
    sink.cancelAfterRows = 10;
    session_->executeBatch("select n from many select 1", sink);
    ASSERT_EQ(sink.results.size(), 1u) << "nothing after the cancelled select";
    EXPECT_EQ(sink.results[0].rows.size(), 10u);
    EXPECT_TRUE(sink.dones.empty()) << "the protocol layer acknowledges the cancel";
}

}  // namespace
}  // namespace tdslite::test

namespace tdslite::test {
namespace {

// The statements a table link sends, as it writes them.
TEST_F(EngineTest, TableLinkStatementsWorkAsWritten)
{
    ok("create table Stock_Item(Code varchar(10) null,Qty int null,Price float null,Seen datetime null,Active bit not null)"
       " create unique index Code_ind on Stock_Item (Code)");
    ok("alter table Stock_Item add timestamp null");
    ok("insert Stock_Item(Code,Qty,Price,Seen,Active) values (\"A1\",5,$2.5,\"03/01/2024\",1)");
    EXPECT_EQ(rows("sp_Get1IndexQX Stock_Item"), "Code;");
    EXPECT_EQ(rows("sp_GetTypeQX Stock_Item,Price"), "109;");
    RecordingSink sel = ok("select Code,Qty,timestamp,Code from Stock_Item where (Qty > 1) and Code=\"A1\"");
    const std::string ts = sel.results.at(0).rows.at(0).at(2).bytes;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex = "0x";
    for (unsigned char b : ts) hex += {kHex[b >> 4], kHex[b & 15]};
    RecordingSink upd = ok("update Stock_Item set Qty=6,Price=3.75,Seen=\"03/02/2024\",Code=\"A1\" where timestamp=" + hex +
                           " and Code=\"A1\"");
    EXPECT_EQ(upd.dones.back().count, 1);
    EXPECT_EQ(rows("select Qty, Price, convert(varchar, Seen, 101) from Stock_Item"), "6|3.75|03/02/2024;");
    EXPECT_EQ(ok("delete from Stock_Item where timestamp=" + hex + " and Code=\"A1\"").dones.back().count, 0)
        << "the update changed the timestamp";
    EXPECT_EQ(rows("select @@trancount"), "0;");
}

}  // namespace
}  // namespace tdslite::test
