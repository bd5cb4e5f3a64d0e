// Transactions: nesting by count, names, save points, @@trancount, and two
// sessions: no write lock before the first write, a writer waiting on
// another's transaction gives up after the lock wait with 12205 and leaves
// the data intact; a transaction that read first still writes after another
// committed; the lock manager's deadlock detection.
#include "RecordingSink.h"

namespace tdslite::test {
namespace {

// Two sessions on one server share the item table. Helpers called without a session use the
// fixture's own, and passing other_.get() runs the batch on the second one.
class TransactionTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ok("create table item (id int, qty int) insert item values (1, 10) insert item values (2, 20)");
        other_ = server_->openSession("sa", "other", "h");
    }
    void TearDown() override
    {
        // The second session goes first, in the reverse order of SetUp, so it does not outlive the
        // base fixture's teardown.
        other_.reset();
        EngineTest::TearDown();
    }
    std::unique_ptr<Session> other_;
};

TEST_F(TransactionTest, NestedBeginAndCommitCountAndOnlyTheOutermostCommits)
{
    EXPECT_EQ(rows("begin tran select @@trancount"), "1;");
    EXPECT_EQ(rows("begin tran inner_name select @@trancount"), "2;");
    // The commit here takes the count from 2 to 1 and publishes nothing, which is why the other
    // session still reads 10, and does so without waiting for the writer.
    EXPECT_EQ(rows("update item set qty = 11 where id = 1 commit tran select @@trancount"), "1;");
    EXPECT_EQ(rows("select qty from item where id = 1", other_.get()), "10;") << "not committed yet";
    EXPECT_EQ(rows("commit tran select @@trancount"), "0;");
    EXPECT_EQ(rows("select qty from item where id = 1", other_.get()), "11;");
}

// One way to end a transaction that changed row 1 before the save point and row 2 after it, so the
// two quantities show how far the rollback went.
struct RollbackCase {
    const char* script;      // run after "begin tran QX_Tran update ... qty = 100 where id = 1 save tran s1 update ... id = 2"
    const char* expected;    // quantities after the script
    const char* trancount;
};

// Going back to s1 undoes the 200 but keeps the 100 and leaves the transaction open at count 1.
// Rolling back by the transaction's name, or with no name, undoes both updates and brings the
// count to 0.
const RollbackCase kRollbacks[] = {
    {"rollback tran s1 commit tran QX_Tran", "100;20;", "0;"},
    {"rollback tran s1", "100;20;", "1;"},
    {"rollback tran QX_Tran", "10;20;", "0;"},
    {"rollback tran", "10;20;", "0;"},
    {"commit tran QX_Tran", "100;200;", "0;"},
};

TEST_F(TransactionTest, RollbackToSavePointOrWholeNamedTransaction)
{
    for (const RollbackCase& c : kRollbacks) {
        SCOPED_TRACE(c.script);
        // Restores 10 and 20, since earlier cases may have committed other quantities.
        ok("update item set qty = id * 10");
        ok("begin tran QX_Tran update item set qty = 100 where id = 1 save tran s1 update item set qty = 200 where id = 2");
        ok(c.script);
        EXPECT_EQ(rows("select @@trancount"), c.trancount);
        EXPECT_EQ(rows("select qty from item order by id"), c.expected);
        // A case that leaves its transaction open must be closed here, otherwise the next begin
        // tran would nest and its counts would be one too high.
        if (std::string(c.trancount) != "0;") ok("rollback tran");
    }
}

TEST_F(TransactionTest, UnknownSavePointAndSaveOutsideTransactionAreErrors)
{
    EXPECT_EQ(run("save tran s").errors(), std::vector<std::int32_t>{628});
    ok("begin tran t1");
    // A name that is neither a save point nor the transaction's own is refused without touching
    // the count. The rollback to t1 below shows that the right name still works.
    EXPECT_EQ(run("rollback tran nosuch").errors(), std::vector<std::int32_t>{6401});
    EXPECT_EQ(rows("select @@trancount"), "1;") << "the transaction stays open";
    ok("rollback tran t1");
}

TEST_F(TransactionTest, ReadingTransactionTakesNoWriteLock)
{
    ok("begin tran select * from item");
    // The other session's update runs while the reader's transaction is still open, so a lock
    // taken at begin tran or at the select would make it fail.
    RecordingSink w = run("update item set qty = 5 where id = 2", other_.get());
    EXPECT_TRUE(w.errors().empty()) << "a transaction that only read blocks no writer: " << w.messageText();
    ok("commit tran");
}

TEST_F(TransactionTest, WriterWaitingOnAnotherTransactionTimesOutAndDataStaysIntact)
{
    // The two sessions change different rows and still conflict, so the write lock covers more
    // than a single row.
    ok("begin tran QX_Tran update item set qty = 99 where id = 1");
    // The trailing select is a probe: if the batch went on after the error, its row would show up
    // in blocked.results.
    RecordingSink blocked = run("begin tran update item set qty = 0 where id = 2 select 'after'", other_.get());
    ASSERT_EQ(blocked.errors(), std::vector<std::int32_t>{12205}) << blocked.messageText();
    EXPECT_EQ(blocked.messages[0].severity, 17);
    EXPECT_NE(blocked.messages[0].text.find("SERVER level wait period"), std::string::npos) << blocked.messageText();
    EXPECT_TRUE(blocked.results.empty()) << "the lock wait's end ends the batch";
    // The waiter had run its own begin tran, so a count of 0 means the error undid that
    // transaction too, not just the update.
    EXPECT_EQ(rows("select @@trancount", other_.get()), "0;") << "the waiting transaction was rolled back";
    EXPECT_EQ(rows("select qty from item order by id", other_.get()), "10;20;") << "readers see committed data";
    ok("commit tran QX_Tran");
    EXPECT_EQ(rows("select qty from item order by id", other_.get()), "99;20;");
    // Succeeds only if the holder's commit released the lock and the timed-out waiter left nothing
    // held.
    EXPECT_TRUE(ok("update item set qty = 1 where id = 2", other_.get()).errors().empty()) << "the lock is free again";
}

TEST_F(TransactionTest, DdlWaitingOnAnotherTransactionAlsoTimesOut)
{
    // The open insert touches item while the blocked statement creates an unrelated table, so
    // schema changes wait for the same writer as data changes do.
    ok("begin tran insert item values (3, 30)");
    RecordingSink blocked = run("create table newer (a int)", other_.get());
    EXPECT_EQ(blocked.errors(), std::vector<std::int32_t>{12205}) << blocked.messageText();
    ok("commit tran");
    // The same name can be created now because the timed-out attempt left no table behind.
    EXPECT_TRUE(ok("create table newer (a int)", other_.get()).errors().empty());
    EXPECT_EQ(rows("select count(*) from item"), "3;");
}

TEST_F(TransactionTest, SetLockNowaitGivesUpAtOnceForThisSessionOnly)
{
    ok("begin tran update item set qty = 99 where id = 1");
    // The message must name the session level and 0 seconds, where a session without its own
    // setting reports the server level.
    RecordingSink blocked = run("set lock nowait update item set qty = 0 where id = 2", other_.get());
    ASSERT_EQ(blocked.errors(), std::vector<std::int32_t>{12205}) << blocked.messageText();
    EXPECT_NE(blocked.messages[0].text.find("SESSION level wait period=0 seconds"), std::string::npos)
        << blocked.messageText();
    ok("commit tran");
    // The wait form is accepted with and without a number, and several settings may follow each
    // other in one batch. An unknown word is a syntax error.
    EXPECT_EQ(run("set lock wait 1 set lock wait set lock wait 5 set lock nowait", other_.get()).errors(),
              std::vector<std::int32_t>{});
    EXPECT_EQ(run("set lock sometimes", other_.get()).errors(), std::vector<std::int32_t>{102});
}

TEST_F(TransactionTest, TransactionThatReadFirstWritesAfterAnotherCommitted)
{
    // The order matters: other_ reads, the first session commits 15, and then other_ writes in the
    // transaction it opened before that commit. The write must be neither refused nor allowed to
    // bring back the old value of row 1, so 20 + 1 gives 21 beside the 15.
    ok("begin tran select sum(qty) from item", other_.get());
    ok("update item set qty = 15 where id = 1");  // committed after the other's read
    RecordingSink w = run("update item set qty = qty + 1 where id = 2 commit tran", other_.get());
    EXPECT_TRUE(w.errors().empty()) << "no conflict without a real deadlock: " << w.messageText();
    EXPECT_EQ(rows("select qty from item order by id"), "15;21;") << "both changes kept";
}

TEST_F(TransactionTest, ClosingASessionRollsBackItsTransaction)
{
    ok("begin tran update item set qty = 0", other_.get());
    // Closing with a transaction open must undo the update of both rows and also free the write
    // lock, which the update below needs.
    other_->close();
    EXPECT_EQ(rows("select qty from item order by id"), "10;20;");
    EXPECT_TRUE(ok("update item set qty = 3 where id = 1").errors().empty());
}

TEST_F(TransactionTest, RowcountAndTrancountAfterStatements)
{
    EXPECT_EQ(rows("update item set qty = qty + 1 select @@rowcount"), "2;");
    // A delete that matches no row is no error: both the row count and @@error are 0.
    EXPECT_EQ(rows("delete item where id = 9 select @@rowcount, @@error"), "0|0;");
}

// A statement paired with the count it leaves behind, which is 1 if it opened a transaction by
// itself and 0 if not.
struct ChainedCase {
    const char* statement;   // run in chained mode with no transaction open
    const char* trancount;   // @@trancount after it
};

// Statements that read or change table data open a transaction; others do not.
const ChainedCase kChainedStatements[] = {
    {"insert item values (3, 30)", "1;"},
    {"update item set qty = 0 where id = 9", "1;"},
    {"delete item where id = 9", "1;"},
    {"select qty from item where id = 1", "1;"},
    {"declare c cursor for select id from item open c", "1;"},
    {"select 1", "0;"},
    {"declare @n int select @n = 2", "0;"},
    {"print 'x'", "0;"},
    {"exec sp_who", "0;"},
};

TEST_F(TransactionTest, ChainedModeOpensATransactionBeforeDataStatements)
{
    EXPECT_EQ(rows("select @@tranchained"), "0;");
    ok("set chained on");
    EXPECT_EQ(rows("select @@tranchained"), "1;");
    // The update and delete cases match no row and still expect a count of 1, so what counts is
    // that the statement works on a table, not that it changes something.
    for (const ChainedCase& c : kChainedStatements) {
        SCOPED_TRACE(c.statement);
        ok(c.statement);
        // Reading @@trancount uses no table, so the check does not open a transaction and disturb
        // the count it reads.
        EXPECT_EQ(rows("select @@trancount"), c.trancount);
        // Undoes the case's change and returns the count to 0, so the next case starts with no
        // transaction open. The condition skips cases that opened none.
        ok("if @@trancount > 0 rollback tran");
        // Only the declare case creates c, so for the others the outcome is deliberately left
        // unchecked.
        run("deallocate cursor c");
    }
    EXPECT_EQ(rows("select @@trancount"), "0;");
}

TEST_F(TransactionTest, ChainedModeRollbackUndoesTheStatementsSinceTheLastCommit)
{
    ok("set chained on");
    ok("update item set qty = 11 where id = 1");
    EXPECT_EQ(rows("select qty from item where id = 1", other_.get()), "10;") << "not committed yet";
    ok("commit tran");
    EXPECT_EQ(rows("select @@trancount"), "0;");
    ok("insert item values (3, 30) delete item where id = 2");
    EXPECT_EQ(rows("select @@trancount"), "1;") << "one transaction for both";
    ok("rollback tran");
    // The committed 11 survives, while the deleted row 2 returns and row 3 is gone. Since this
    // select reads a table in chained mode, it opens a transaction of its own, which must be
    // committed before the begin tran below or that would nest to 2.
    EXPECT_EQ(rows("select id, qty from item order by id"), "1|11;2|20;");
    EXPECT_EQ(rows("select @@trancount"), "1;") << "the select opened one";
    ok("commit tran");
    ok("begin tran update item set qty = 12 where id = 1");
    EXPECT_EQ(rows("select @@trancount"), "1;") << "an explicit begin before the first statement is the transaction";
    // The commit has to come first, because the chained setting cannot be changed while a
    // transaction is open.
    ok("commit tran set chained off");
    ok("update item set qty = 13 where id = 1");
    EXPECT_EQ(rows("select @@trancount, @@tranchained"), "0|0;");
    EXPECT_EQ(rows("select qty from item where id = 1", other_.get()), "13;");
}

TEST_F(TransactionTest, ChainedModeChangesOnlyOutsideATransaction)
{
    ok("begin tran");
    // The refused change must leave both the setting and the open transaction as they were, hence
    // 0 and 1 below.
    EXPECT_EQ(run("set chained on").errors(), std::vector<std::int32_t>{226});
    EXPECT_EQ(rows("select @@tranchained, @@trancount"), "0|1;");
    ok("rollback tran");
    // Run after the rollback, so the error is about the bad word and not about an open
    // transaction.
    EXPECT_EQ(run("set chained maybe").errors(), std::vector<std::int32_t>{102});
}

}  // namespace
}  // namespace tdslite::test
