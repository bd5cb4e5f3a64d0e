// The catalog commands and menu fillers against the scripted client library:
// which statements reach the server, the database changes, the temporary
// connection of a login record, and the failure paths.
#include <string>
#include <vector>

#include "query_test_support.h"
#include "plugin/core/SqlQuote.h"
#include "plugin/dblib/Catalog.h"
#include "toolbox/Menus.h"

namespace kivo {
namespace {

using querytest::Handle;
using querytest::SentTexts;
using querytest::Str;

// Exercises commands 60, 63 and 64 and the two menu fillers by scripting what the client library
// answers, running the code, and reading back the call log, the SQL text and the alerts. Scripted
// answers have to be in place before the command runs, because the double hands them out as the
// calls arrive. The command tests use two text arrays registered as host variables, while the menu
// tests pass a live menu and read its items. Failure tests check the result together with the
// calls that must not have happened.
constexpr int kListDatabases = 60;
constexpr int kUseDatabase = 63;
constexpr int kListColumns = 64;

class CatalogTest : public querytest::QueryTest {
protected:
    void SetUp() override {
        QueryTest::SetUp();
        // Both arrays start with a count of 0, so a later count of 0 shows that a command added
        // nothing.
        host.variables["names"] = testhost::ArrayValue(abi::ValueKind::TextArray, 0, std::vector<std::uint8_t>(6));
        host.variables["types"] = testhost::ArrayValue(abi::ValueKind::TextArray, 0, std::vector<std::uint8_t>(6));
    }
};

TEST_F(CatalogTest, UseDatabaseChangesTheDatabaseOfAnAvailableConnection) {
    EXPECT_EQ(Run(kUseDatabase, {Handle{connection}, Str{"sales"}}), 1);
    // The searched text runs across the line break, so it matches only if dbsetavail is the very
    // next logged call after a dbuse with this name.
    EXPECT_NE(Calls().find(", \"sales\")\ndbsetavail(dbproc#"), std::string::npos)
        << "dbuse, then the connection is marked available:\n" << Calls();
}

TEST_F(CatalogTest, UseDatabaseWithPendingResultsFailsWithoutContactingTheServer) {
    // A dbisavail answer of 0 stands for a connection that still has results pending. The command
    // has to stop there, before dbuse.
    double_->setResult("dbisavail", 0);
    EXPECT_EQ(Run(kUseDatabase, {Handle{connection}, Str{"sales"}}), 0);
    EXPECT_EQ(CallCount("dbuse"), 0) << Calls();
}

TEST_F(CatalogTest, UseDatabaseRefusesANameThatCouldChangeTheStatement) {
    // The blanks in the name are what get it refused: a bare name has to be a single word.
    EXPECT_EQ(Run(kUseDatabase, {Handle{connection}, Str{"master drop database sales"}}), 0);
    EXPECT_EQ(CallCount("dbuse"), 0) << Calls();
    EXPECT_TRUE(testhost::AlertShown(kMsgUnsafeSqlName)) << "the refusal is reported";
}

TEST_F(CatalogTest, UseDatabaseReportsAFailedChange) {
    // A failed dbuse gives 0, the same value as pending results or a refused name. The tests above
    // therefore also check that dbuse was not called at all.
    double_->setResult("dbuse", FAIL);
    EXPECT_EQ(Run(kUseDatabase, {Handle{connection}, Str{"nowhere"}}), 0);
}

TEST_F(CatalogTest, ListDatabasesFromALoginOpensAndClosesItsOwnConnection) {
    // The handle is a login record here, not a connection, so the command has to open a connection
    // before it can query.
    Run(kListDatabases, {Handle{login}, Str{"names"}});
    const std::string calls = Calls();
    EXPECT_EQ(CallCount("dbopen"), 1) << calls;
    EXPECT_EQ(CallCount("dbclose"), 1) << "the temporary connection must be closed:\n" << calls;
    // Searching from the comma onwards keeps the check independent of how the connection argument
    // is logged.
    EXPECT_NE(calls.find(", \"master\")"), std::string::npos) << "dbuse with master expected:\n" << calls;
    EXPECT_EQ(SentTexts(calls), std::vector<std::string>{"select name from sysdatabases"});
}

TEST_F(CatalogTest, ListDatabasesOnAConnectionLeavesItInMasterAndOpen) {
    Run(kListDatabases, {Handle{connection}, Str{"names"}});
    EXPECT_NE(Calls().find(", \"master\")"), std::string::npos) << Calls();
    // Call counts cannot be negative, so a sum of 0 proves that neither call was made.
    EXPECT_EQ(CallCount("dbopen") + CallCount("dbclose"), 0) << "a connection record is borrowed:\n" << Calls();
}

TEST_F(CatalogTest, ListColumnsLooksTheTableUpByAQuotedNameAndThenByItsId) {
    double_->setResult("dbresults", SUCCEED);
    // One row is queued, and the table look-up uses it up. The column query that follows finds no
    // row, which still counts as success.
    double_->pushResult("dbnextrow", REG_ROW);
    // This value is the id the look-up reads from column 1, and it reappears as id=4711 in the
    // second statement.
    SetLongColumn(1, 4711);
    EXPECT_EQ(Run(kListColumns, {Handle{connection}, Str{"sales"}, Str{"O'Brien"}, Str{"names"}, Str{""}}), 1)
        << "a fetch without rows still succeeds";
    EXPECT_EQ(SentTexts(Calls()),
              (std::vector<std::string>{
                  "select id from sysobjects where name = 'O''Brien' and (type = 'U' or type = 'V')",
                  "select c.name,t.name from syscolumns c,systypes t where c.usertype=t.usertype and id=4711"}));
}

TEST_F(CatalogTest, ListColumnsOfAMissingTableFailsAndLeavesTheArraysAlone) {
    double_->setResult("dbresults", SUCCEED);  // the look-up runs but finds no row
    // The bytes are copied before the run, because the count alone would not reveal storage that
    // was overwritten.
    const auto before = testhost::ArrayData(Variable("names"));
    EXPECT_EQ(Run(kListColumns, {Handle{connection}, Str{"sales"}, Str{"nothing"}, Str{"names"}, Str{"types"}}), 0);
    EXPECT_EQ(SentTexts(Calls()).size(), 1u) << "no column query after a failed look-up:\n" << Calls();
    EXPECT_EQ(testhost::ArrayData(Variable("names")), before);
    EXPECT_EQ(testhost::ArrayCount(Variable("names")), 0);
}

// Gives each test a fresh menu, so item counts start from 0 and no items carry over between tests.
class CatalogMenuTest : public querytest::QueryTest {
protected:
    void SetUp() override {
        QueryTest::SetUp();
        menu = tb::NewMenu(1, "pop-up");
    }
    void TearDown() override {
        // The menu is released before the base fixture is torn down, in the reverse order of
        // SetUp.
        tb::DisposeMenu(menu);
        QueryTest::TearDown();
    }
    tb::MenuHandle menu = tb::kNullHandle;
};

TEST_F(CatalogMenuTest, TheDatabaseMenuGetsEveryRowInMaster) {
    double_->setResult("dbresults", SUCCEED);
    // Two rows are queued but the column text is set once, so both rows read "sales" and the menu
    // gets two equal items. Nothing removes duplicates.
    double_->pushResult("dbnextrow", REG_ROW);
    double_->pushResult("dbnextrow", REG_ROW);
    SetColumn(1, "sales", 5);
    FillServerDatabaseMenu(context, dbproc, menu);
    // A fatal check, so item 2 is not read from a menu that is too short.
    ASSERT_EQ(tb::CountMenuItems(menu), 2) << Calls();
    EXPECT_EQ(tb::GetMenuItemText(menu, 2), "sales");
    EXPECT_NE(Calls().find(", \"master\")"), std::string::npos);
    EXPECT_EQ(SentTexts(Calls()), std::vector<std::string>{"select name from sysdatabases"});
}

TEST_F(CatalogMenuTest, TheTableMenuStaysInTheCurrentDatabase) {
    double_->setResult("dbresults", SUCCEED);
    double_->pushResult("dbnextrow", REG_ROW);
    SetColumn(1, "Staff", 5);
    FillServerTableMenu(context, dbproc, menu);
    EXPECT_EQ(tb::GetMenuItemText(menu, 1), "Staff");
    // Unlike the database list, which switches to master, the table list must describe the
    // database the connection is already in.
    EXPECT_EQ(CallCount("dbuse"), 0);
    EXPECT_EQ(SentTexts(Calls()),
              std::vector<std::string>{"select name from sysobjects where type='U' or type='V' order by type"});
}

TEST_F(CatalogMenuTest, AFailedQueryRaisesTheMenusAlert) {
    // The scripted failure stays in force for both fillers, so each one has to raise its own
    // alert.
    double_->setResult("dbsqlexec", FAIL);
    FillServerDatabaseMenu(context, dbproc, menu);
    EXPECT_TRUE(testhost::AlertShown(kAlertDatabaseListFailed)) << "alert 1040 expected";
    FillServerTableMenu(context, dbproc, menu);
    EXPECT_TRUE(testhost::AlertShown(kAlertTableListFailed)) << "alert 1013 expected";
    EXPECT_EQ(tb::CountMenuItems(menu), 0);
}

TEST_F(CatalogMenuTest, WithoutAMenuNothingHappens) {
    FillServerDatabaseMenu(context, dbproc, tb::kNullHandle);
    FillServerTableMenu(context, dbproc, tb::kNullHandle);
    // An empty log shows that the null menu is noticed before the first client library call, not
    // after a wasted query.
    EXPECT_EQ(Calls(), "");
}

}  // namespace
}  // namespace kivo
