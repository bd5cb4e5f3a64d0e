// Commands 66 and 68 to 71 against dbdouble and the fake host: the exact
// statements of an updatable link's creation (names delimited or quoted),
// each creation failure leaving nothing behind, borrowed write connections,
// the refusals of a binding, the key condition and the WHERE clause, and
// what freeing commits and closes.
#include <regex>
#include <string>
#include <vector>

#include "plugin/core/CountedList.h"
#include "plugin/core/SqlQuote.h"
#include "plugin/link/LinkMessages.h"
#include "plugin/link/LinkRecord.h"
#include "query_test_support.h"

namespace kivo::querytest {
namespace {

using testhost::AlertShown;

constexpr int kNewLink = 66, kFreeLink = 68, kBind = 69, kKey = 70, kWhere = 71;
constexpr std::int16_t kYes = 1, kNo = 0;

class LinkRecordTest : public QueryTest {
protected:
    void SetUp() override {
        QueryTest::SetUp();
        double_->setResult("dbresults", SUCCEED);
    }

    // The next select reads one row whose first column is `text`.
    void NextQueryAnswers(const std::string& text) {
        double_->pushResult("dbnextrow", REG_ROW);
        SetColumn(1, text.data(), static_cast<int>(text.size()));
    }
    void NextQueryHasNoRow() { double_->pushResult("dbnextrow", NO_MORE_ROWS); }

    tb::Handle NewLink(tb::Handle source, const std::string& tableName, std::int16_t updatable,
                       tb::Handle writer = tb::kNullHandle, std::int16_t transactions = kNo) {
        return static_cast<tb::Handle>(Run(kNewLink, {Handle{source}, Str{"db"}, Str{tableName}, Integer{updatable},
                                                      Integer{transactions}, Handle{writer}}));
    }
    // An updatable link on "people" whose timestamp exists and whose key is `keys`.
    tb::Handle UpdatableLink(const std::string& keys = "id") {
        NextQueryAnswers("timestamp");
        double_->pushResult("dbnextrow", REG_ROW);
        SetColumn(1, keys.data(), static_cast<int>(keys.size()));
        return NewLink(connection, "people", kYes);
    }

    LinkRecord Record(tb::Handle link) { return *LinkLock(link); }
    std::vector<std::string> BoundColumns(tb::Handle link) {
        std::vector<std::string> columns;
        for (const ColumnBinding& b : LinkBindings(Record(link))) columns.emplace_back(BindingColumn(b));
        return columns;
    }
};

TEST_F(LinkRecordTest, AnUpdatableLinkProbesTheTimestampAndTakesTheKeyWithoutBlanks) {
    NextQueryAnswers("timestamp");
    double_->pushResult("dbnextrow", REG_ROW);
    const std::string keys = "id, region";
    SetColumn(1, keys.data(), static_cast<int>(keys.size()));
    const tb::Handle link = NewLink(connection, "people", kYes);
    ASSERT_NE(link, tb::kNullHandle) << Calls();
    const std::vector<std::string> expected = {
        R"(select c.name from syscolumns c,systypes t where c.id=object_id("people") and c.usertype=t.usertype and t.name="timestamp")",
        R"(sp_Get1IndexQX "people")"};
    EXPECT_EQ(Statements(), expected) << "the timestamp probe and the key procedure, names as literals";
    const LinkRecord record = Record(link);
    EXPECT_EQ(LinkText(record.keyColumns), "id,region") << "the blank after the comma is removed";
    EXPECT_EQ(record.updatable, 1);
    EXPECT_EQ(record.readConnection, dbproc) << "the connection record's DBPROCESS is borrowed for reading";
    EXPECT_EQ(record.ownsReadConnection, 0);
    EXPECT_EQ(record.ownsWriteConnection, 1) << "no write connection given: the link will open its own";
    EXPECT_EQ(LinkText(record.tableName), "people");
    EXPECT_EQ(record.tableName[1 + 6], 0) << "a zero byte follows the table name";
    EXPECT_TRUE(std::regex_search(Calls(), std::regex(R"(dbuse\(dbproc#\d+, "db"\))"))) << "the database is made current:\n" << Calls();
}

TEST_F(LinkRecordTest, AMissingTimestampColumnIsAddedAsNullable) {
    NextQueryHasNoRow();
    NextQueryAnswers("id");
    ASSERT_NE(NewLink(connection, "people", kYes), tb::kNullHandle);
    const std::vector<std::string> statements = Statements();
    ASSERT_EQ(statements.size(), 3u) << Calls();
    EXPECT_EQ(statements[1], "alter table people add timestamp null");
}

TEST_F(LinkRecordTest, NamesWithQuotesAndBlanksStayNames) {
    struct Case {
        std::string table;
        std::string probeLiteral;
        std::string alterName;
    };
    const Case cases[] = {
        {"odd o'table", R"("odd o'table")", "[odd o'table]"},
        {R"(say "hi")", R"("say ""hi""")", R"([say "hi"])"},
        {"dbo.my table", R"("dbo.my table")", "dbo.[my table]"},
    };
    for (const Case& c : cases) {
        double_->reset();
        double_->setResult("dbresults", SUCCEED);
        NextQueryHasNoRow();
        NextQueryAnswers("id");
        ASSERT_NE(NewLink(connection, c.table, kYes), tb::kNullHandle) << c.table;
        const std::vector<std::string> statements = Statements();
        ASSERT_EQ(statements.size(), 3u) << Calls();
        EXPECT_NE(statements[0].find("object_id(" + c.probeLiteral + ")"), std::string::npos) << statements[0];
        EXPECT_EQ(statements[1], "alter table " + c.alterName + " add timestamp null");
        EXPECT_EQ(statements[2], R"(sp_Get1IndexQX )" + c.probeLiteral);
    }
}

TEST_F(LinkRecordTest, NamesTheRecordCannotHoldOrNoDelimiterCarriesAreRefusedBeforeAnythingIsSent) {
    for (const std::string& name : {std::string("bad]name"), std::string(29, 't')}) {
        double_->reset();
        tb::ClearRecordedAlerts();
        EXPECT_EQ(NewLink(connection, name, kYes), tb::kNullHandle) << name;
        EXPECT_TRUE(AlertShown(kMsgUnsafeSqlName)) << "message 1005 for " << name;
        EXPECT_EQ(CallCount("dbcmd"), 0) << "nothing is sent for " << name;
    }
}

TEST_F(LinkRecordTest, EveryCreationFailureReportsItsMessageAndLeavesNothingBehind) {
    struct Case {
        const char* step;
        int failingExec;     // which dbsqlexec fails
        bool timestampThere;
        int message;
    };
    const Case cases[] = {
        {"timestamp probe", 1, true, link::kMsgTimestampQueryFailed},
        {"alter table", 2, false, link::kMsgTimestampNotAdded},
        {"sp_Get1IndexQX", 2, true, link::kMsgIndexProcedureFailed},
    };
    for (const Case& c : cases) {
        double_->reset();
        double_->setResult("dbresults", SUCCEED);
        tb::ClearRecordedAlerts();
        if (c.timestampThere) NextQueryAnswers("timestamp"); else NextQueryHasNoRow();
        double_->failNth("dbsqlexec", c.failingExec);
        const int handlesBefore = tb::testing::LiveHandleCount();
        EXPECT_EQ(NewLink(login, "people", kYes), tb::kNullHandle) << c.step;
        EXPECT_TRUE(AlertShown(c.message)) << c.step << ": message " << c.message;
        EXPECT_EQ(CallCount("dbopen"), 1) << c.step << ": a read connection was opened from the login";
        EXPECT_EQ(CallCount("dbclose"), 1) << c.step << ": and closed again";
        EXPECT_EQ(tb::testing::LiveHandleCount(), handlesBefore) << c.step << ": the record is released";
    }
}

TEST_F(LinkRecordTest, ATableWithoutUniqueIndexGivesAReadOnlyLink) {
    NextQueryAnswers("timestamp");
    NextQueryHasNoRow();
    const tb::Handle link = NewLink(connection, "people", kYes);
    ASSERT_NE(link, tb::kNullHandle);
    EXPECT_TRUE(AlertShown(link::kMsgNoUniqueIndex));
    EXPECT_EQ(Record(link).updatable, 0);
    EXPECT_EQ(LinkText(Record(link).keyColumns), "");
}

TEST_F(LinkRecordTest, AReadOnlyLinkSendsNothingAtCreation) {
    const tb::Handle link = NewLink(connection, "people", kNo);
    ASSERT_NE(link, tb::kNullHandle);
    EXPECT_EQ(CallCount("dbcmd"), 0) << Calls();
}

TEST_F(LinkRecordTest, AWriteConnectionIsBorrowedOnlyOnTheLinksDatabase) {
    const tb::Handle writer = OpenFakeConnection();
    double_->setText("dbname", "other");
    tb::Handle link = NewLink(connection, "people", kNo, writer);
    EXPECT_TRUE(AlertShown(link::kMsgOtherDatabase)) << "message 1057 for another database";
    EXPECT_EQ(Record(link).writeConnection, nullptr) << "that connection is dropped";
    EXPECT_EQ(Record(link).ownsWriteConnection, 1);
    double_->setText("dbname", "db");
    link = NewLink(connection, "people", kNo, writer);
    EXPECT_EQ(Record(link).writeConnection, RecordLock<ProcRecord>(writer)->dbproc);
    EXPECT_EQ(Record(link).ownsWriteConnection, 0) << "a borrowed write connection";
    tb::ClearRecordedAlerts();
    link = NewLink(connection, "people", kNo, 0x00FF00FF);
    EXPECT_NE(link, tb::kNullHandle) << "a bad write connection handle does not stop the creation";
    EXPECT_TRUE(AlertShown(1047)) << "but reports 1047";
}

TEST_F(LinkRecordTest, FreeingCommitsTheOpenTransactionAndClosesOnlyWhatTheLinkOpened) {
    const tb::Handle writer = OpenFakeConnection();
    double_->setText("dbname", "db");
    const tb::Handle link = NewLink(login, "people", kNo, writer, kYes);
    ASSERT_NE(link, tb::kNullHandle);
    double_->reset();
    double_->setResult("dbresults", SUCCEED);
    const std::int32_t one = 1;
    double_->pushResult("dbnextrow", REG_ROW);  // @@trancount
    SetColumn(1, &one, sizeof one);
    Run(kFreeLink, {Handle{link}});
    EXPECT_EQ(Statements(), (std::vector<std::string>{"select @@trancount", "commit tran QX_Tran"}));
    EXPECT_EQ(CallCount("dbclose"), 1) << "only the read connection opened from the login is closed:\n" << Calls();
    EXPECT_FALSE(tb::IsValidHandle(link)) << "the record is released";
}

TEST_F(LinkRecordTest, AFailedCommitWhileFreeingIsReportedAndTheLinkIsFreedAllTheSame) {
    const tb::Handle writer = OpenFakeConnection();
    double_->setText("dbname", "db");
    const tb::Handle link = NewLink(connection, "people", kNo, writer, kYes);
    double_->reset();
    double_->setResult("dbresults", SUCCEED);
    const std::int32_t one = 1;
    double_->pushResult("dbnextrow", REG_ROW);
    SetColumn(1, &one, sizeof one);
    double_->failNth("dbsqlexec", 2);  // the commit
    Run(kFreeLink, {Handle{link}});
    EXPECT_TRUE(AlertShown(link::kMsgCommitOnFreeFailed));
    EXPECT_EQ(CallCount("dbclose"), 0) << "borrowed connections stay open";
    EXPECT_FALSE(tb::IsValidHandle(link));
}

TEST_F(LinkRecordTest, BindingsAreRefusedWithTheirMessageAndLeaveTheListAsItWas) {
    const tb::Handle link = NewLink(connection, "people", kNo);
    host.tables[1].fields.push_back({"Other", 1, 0, {}});
    host.variables["Photo"] = testhost::MakeValue(abi::ValueKind::Picture);
    host.variables["Count"] = testhost::LongValue(0);
    ASSERT_EQ(Run(kBind, {Handle{link}, Str{"people.name"}, Str{"[People]Name"}}), 1);
    struct Case {
        const char* column;
        const char* target;
        int message;
    };
    const Case refused[] = {
        {"other.salary", "[People]Salary", link::kMsgOtherTablePrefix},
        {"salary", "[Empty]Other", link::kMsgSecondHostTable},
        {"photo", "[People]Photo", link::kMsgUnbindableType},
        {"photo", "Photo", link::kMsgUnbindableType},
        {"sub", "[People]Sub", link::kMsgUnbindableType},
        {"salary", "Nothing", 1060},
        {"bad]column", "Count", kMsgUnsafeSqlName},
    };
    for (const Case& c : refused) {
        tb::ClearRecordedAlerts();
        EXPECT_EQ(Run(kBind, {Handle{link}, Str{c.column}, Str{c.target}}), 0) << c.column << " -> " << c.target;
        EXPECT_TRUE(AlertShown(c.message)) << c.column << " -> " << c.target << ": message " << c.message;
    }
    EXPECT_EQ(Run(kBind, {Handle{link}, Str{"count"}, Str{"Count"}}), 1) << "a variable alongside a field";
    EXPECT_EQ(BoundColumns(link), (std::vector<std::string>{"name", "count"})) << "refusals added nothing";
    const std::vector<ColumnBinding> bindings = LinkBindings(Record(link));
    EXPECT_EQ(bindings[0].hostTable, 1);
    EXPECT_EQ(bindings[0].hostType, 0) << "the alpha field's type";
    EXPECT_EQ(bindings[1].hostType, 9) << "the long variable's kind";
    EXPECT_EQ(bindings[1].columnType, kColumnTypeUnknown);
    EXPECT_EQ(bindings[0].columnName[1 + 4], 0) << "a zero byte follows the column name";
}

TEST_F(LinkRecordTest, TheKeyConditionAsksTheColumnTypeWithQuotedNames) {
    const tb::Handle link = NewLink(connection, "odd o'table", kNo);
    host.variables["Wanted"] = testhost::LongValue(3);
    double_->reset();
    double_->setResult("dbresults", SUCCEED);
    double_->pushResult("dbnextrow", REG_ROW);
    const std::int16_t money = SYBMONEY;
    SetColumn(1, &money, sizeof money);
    EXPECT_EQ(Run(kKey, {Handle{link}, Str{"key col"}, Str{"Wanted"}}), 1);
    EXPECT_EQ(Statements(), (std::vector<std::string>{R"(sp_GetTypeQX "odd o'table","key col")"}));
    LinkRecord record = Record(link);
    EXPECT_EQ(LinkText(record.keyColumn), "key col");
    EXPECT_EQ(LinkText(record.keyVariable), "Wanted");
    EXPECT_EQ(record.keyColumnType, SYBMONEY);
    EXPECT_EQ(Run(kKey, {Handle{link}, Str{"id"}, Str{"[People]Id"}}), 1);
    record = Record(link);
    EXPECT_EQ(record.keyTable, 1);
    EXPECT_EQ(record.keyField, 8);
    EXPECT_EQ(LinkText(record.keyVariable), "") << "a field replaces the variable";
    EXPECT_EQ(Run(kKey, {Handle{link}, Str{""}, Str{""}}), 1) << "an empty column removes the condition";
    EXPECT_EQ(Record(link).keyColumn[0], 0);
    EXPECT_EQ(Run(kKey, {Handle{link}, Str{"id"}, Str{"AVariableNameOfTwelve"}}), 0)
        << "a key variable name longer than 11 characters cannot be held";
}

TEST_F(LinkRecordTest, TheWhereClauseIsCopiedReplacedAndRemoved) {
    const tb::Handle link = NewLink(connection, "people", kNo);
    Run(kWhere, {Handle{link}, Text{"id > 3"}, Str{"towns t"}});
    EXPECT_EQ(HandleText(Record(link).whereText), "id > 3");
    EXPECT_EQ(HandleText(Record(link).extraTables), "towns t");
    Run(kWhere, {Handle{link}, Text{""}, Str{""}});
    EXPECT_EQ(Record(link).whereText, tb::kNullHandle) << "an empty text removes the clause";
    EXPECT_EQ(Record(link).extraTables, tb::kNullHandle);
    failNthAllocation = 2;  // the copy of the FROM tables
    Run(kWhere, {Handle{link}, Text{"id > 3"}, Str{"towns t"}});
    EXPECT_TRUE(AlertShown(link::kMsgWhereMemoryShort));
    EXPECT_EQ(Record(link).whereText, tb::kNullHandle) << "a failed copy leaves neither";
    EXPECT_EQ(Record(link).extraTables, tb::kNullHandle);
}

TEST_F(LinkRecordTest, ASnapshotHoldsWhatADocumentKeeps) {
    const tb::Handle link = UpdatableLink("id");
    host.variables["Count"] = testhost::LongValue(0);
    ASSERT_EQ(Run(kBind, {Handle{link}, Str{"count"}, Str{"Count"}}), 1);
    ASSERT_EQ(Run(kBind, {Handle{link}, Str{"name"}, Str{"[People]Name"}}), 1);
    Run(kWhere, {Handle{link}, Text{"id > 3"}, Str{""}});
    const std::optional<LinkSnapshot> snapshot = ReadLinkSnapshot(link);
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_EQ(snapshot->databaseName, "db");
    EXPECT_EQ(snapshot->tableName, "people");
    EXPECT_TRUE(snapshot->updatable);
    EXPECT_FALSE(snapshot->useTransactions);
    EXPECT_EQ(snapshot->hostTable, 1) << "the table of the first bound field, after a variable";
    ASSERT_EQ(snapshot->bindings.size(), 2u);
    EXPECT_EQ(BindingColumn(snapshot->bindings[1]), "name");
    EXPECT_EQ(snapshot->whereText, "id > 3");
    EXPECT_FALSE(ReadLinkSnapshot(connection).has_value()) << "a connection is no link";
}

TEST_F(LinkRecordTest, EveryLinkCommandRefusesAHandleThatIsNoLink) {
    for (const int selector : {kBind, kKey}) {
        tb::ClearRecordedAlerts();
        EXPECT_EQ(Run(selector, {Handle{connection}, Str{"id"}, Str{"[People]Id"}}), 0) << "selector " << selector;
        EXPECT_TRUE(AlertShown(1048)) << "selector " << selector;
    }
}

}  // namespace
}  // namespace kivo::querytest
