// Browse-mode commands 104 and 107 to 112 against dbdouble: the qualifier
// as a text result, out arguments, failure values on a bad connection, and
// the message when the client library lacks dbqual or dbtabbrowse.
#include <string>
#include <vector>

#include "commands_test_support.h"
#include "plugin/dblib/BrowseCommands.h"

namespace kivo::commandstest {
namespace {

using testhost::AlertShown;

// Calls the browse-mode commands by number and compares their results with the answers scripted
// for the client library and with the logged arguments. Text, string, number and out-argument
// results are read from separate members of the outcome. Failure tests use a stale connection
// handle or set entries of the client function table to null, then check the failure value and,
// for missing functions, the alert.
constexpr int kQual = 104, kColBrowse = 107, kColSource = 108, kTabBrowse = 109, kTabCount = 110, kTabName = 111,
              kTabSource = 112;

class BrowseCommandsTest : public CommandsTest {};

TEST_F(BrowseCommandsTest, QualifierBecomesTheTextResultAndIsReleased) {
    double_->setText("dbqual", "where id = 5 and tsequal(timestamp, 0x0001)");
    const Outcome outcome = Call(kQual, {Handle{connection}, Integer{1}, Str{"titles"}});
    EXPECT_EQ(outcome.text, "where id = 5 and tsequal(timestamp, 0x0001)");
    EXPECT_NE(Log().find("dbqual(dbproc, 1, \"titles\")"), std::string::npos) << Log();
    // DB-Library allocates the string that dbqual returns, and the caller has to free it with
    // dbfreequal. The release must follow the copy, or the result would be read from freed memory.
    EXPECT_EQ(CallCount("dbfreequal"), 1) << "the qualifier is released after the copy:\n" << Log();
}

TEST_F(BrowseCommandsTest, QualifierWithoutTableNamePassesNull) {
    double_->setText("dbqual", nullptr);
    // The table number -1 is handed on unchanged; the command does not reject it.
    EXPECT_EQ(Call(kQual, {Handle{connection}, Integer{-1}, Str{""}}).text, "");
    EXPECT_NE(Log().find("dbqual(dbproc, -1, null)"), std::string::npos) << "an empty name is no name:\n" << Log();
    EXPECT_EQ(CallCount("dbfreequal"), 0) << "nothing to release when dbqual gave nothing";
}

TEST_F(BrowseCommandsTest, TabSourceGivesTheNameAndTheTableNumber) {
    double_->setText("dbtabsource", "authors");
    // This scripts the number that dbtabsource writes through its pointer, separately from the
    // name it returns.
    double_->setResult("dbtabsource.tabnum", 2);
    // Argument positions count from 0, so longArg(2) below is this third argument. It starts with
    // a marker value so that a write to it can be seen.
    const Outcome outcome = Call(kTabSource, {Handle{connection}, Integer{3}, Long{kUntouched}});
    EXPECT_EQ(outcome.string, "authors");
    EXPECT_EQ(outcome.longArg(2), 2) << "the table number comes back in the out argument";

    const Outcome bad = Call(kTabSource, {Handle{kStaleHandle}, Integer{3}, Long{kUntouched}});
    EXPECT_EQ(bad.string, "");
    // Getting 0 instead of the marker proves that the command sets the out argument on failure
    // too, so a caller does not go on with an old number.
    EXPECT_EQ(bad.longArg(2), 0) << "an invalid connection gives table number 0";
}

TEST_F(BrowseCommandsTest, ThinCallsPassTheirValuesThrough) {
    // The two numbers differ, as do the two names, so a command wired to the wrong client function
    // would show up.
    double_->setResult("dbcolbrowse", 1);
    double_->setResult("dbtabcount", 3);
    double_->setText("dbtabname", "publishers");
    double_->setText("dbcolsource", "pub_id");
    EXPECT_EQ(Call(kColBrowse, {Handle{connection}, Integer{1}}).number, 1);
    EXPECT_EQ(Call(kTabCount, {Handle{connection}}).number, 3);
    EXPECT_EQ(Call(kTabName, {Handle{connection}, Integer{3}}).string, "publishers");
    EXPECT_EQ(Call(kColSource, {Handle{connection}, Integer{2}}).string, "pub_id");
    EXPECT_NE(Log().find("dbtabname(dbproc, 3)"), std::string::npos) << Log();
}

TEST_F(BrowseCommandsTest, InvalidConnectionGivesEmptyNames) {
    // Real names are scripted so that an empty result can only come from the handle check, not
    // from a double with nothing to give.
    double_->setText("dbtabname", "publishers");
    double_->setText("dbcolsource", "pub_id");
    for (int selector : {kColSource, kTabName}) {
        EXPECT_EQ(Call(selector, {Handle{kStaleHandle}, Integer{1}}).string, "") << "command " << selector;
    }
    EXPECT_EQ(CallCount("dbtabname") + CallCount("dbcolsource"), 0) << "DB-Library is not called:\n" << Log();
}

TEST_F(BrowseCommandsTest, MissingQualOrTabBrowseReports1070) {
    // A null table entry stands for a client library that does not export the function. The
    // command has to test the entry before calling through it.
    table.dbqual = nullptr;
    table.dbtabbrowse = nullptr;
    EXPECT_EQ(Call(kQual, {Handle{connection}, Integer{1}, Str{"t"}}).text, "") << "the text result stays empty";
    EXPECT_TRUE(AlertShown(kMsgMissingClientFunction)) << "message 1070 for dbqual";
    // Both commands raise the same alert. Without clearing the record, the second check would pass
    // on the alert left by dbqual.
    tb::ClearRecordedAlerts();
    EXPECT_EQ(Call(kTabBrowse, {Handle{connection}, Integer{1}}).number, 0) << "the failure value, not an untouched slot";
    EXPECT_TRUE(AlertShown(kMsgMissingClientFunction)) << "message 1070 for dbtabbrowse";
}

TEST_F(BrowseCommandsTest, MissingOrderFunctionsReport1070AndMinusOne) {
    constexpr int kNumOrders = 38, kOrderCol = 39;
    table.dbnumorders = nullptr;
    table.dbordercol = nullptr;
    // The failure value is -1 here, because 0 is a valid dbnumorders answer for a statement
    // without an ORDER BY clause.
    EXPECT_EQ(Call(kNumOrders, {Handle{connection}}).number, -1) << "command 38's failure value";
    EXPECT_TRUE(AlertShown(kMsgMissingClientFunction)) << "message 1070 for dbnumorders";
    tb::ClearRecordedAlerts();
    EXPECT_EQ(Call(kOrderCol, {Handle{connection}, Long{1}}).number, -1) << "command 39's failure value";
    EXPECT_TRUE(AlertShown(kMsgMissingClientFunction)) << "message 1070 for dbordercol";
}

}  // namespace
}  // namespace kivo::commandstest
