// Logins and connections against dbdouble: the server name limit, the open
// and close batches around each kind of connection, memory running out for a
// connection record, and the connection-level commands.
#include <optional>
#include <regex>
#include <string>

#include "plugin/dblib/Connection.h"
#include "plugin/dblib/LocaleCharset.h"
#include "plugin/dblib/LoginRecord.h"
#include "plugin/dblib/QueryMessages.h"
#include "query_test_support.h"

namespace kivo::querytest {
namespace {

using testhost::AlertShown;

// The opening and closing commands come in pairs: kOpen with kClose goes through dbopen and
// dbclose, kOpenCommit with kCloseCommit through open_commit and close_commit.
constexpr int kLogin = 4, kOpen = 5, kClose = 11, kCloseCommit = 53, kOpenCommit = 55, kLoginServer = 88,
              kConnectionStatus = 91, kDead = 23, kSetOption = 43;

using ConnectionTest = QueryTest;

// A name that is too long is cut and reported, but the login is still made: 63 characters give
// message 1002 and a usable record that holds the first 62.
TEST_F(ConnectionTest, ServerNameKeepsAtMost62Characters) {
    struct Case { std::size_t length; bool reported; };
    for (const Case c : {Case{62, false}, Case{63, true}}) {
        tb::ClearRecordedAlerts();
        const std::string server(c.length, 'S');
        // Run returns a plain number, which for this command is the handle of the new login
        // record, or the null handle on failure.
        const auto handle = static_cast<tb::Handle>(Run(kLogin, {Str{"sa"}, Str{"secret"}, Str{server}}));
        ASSERT_NE(handle, tb::kNullHandle) << "login record for a name of " << c.length;
        Run(kLoginServer, {Handle{handle}});
        EXPECT_EQ(ResultString(), server.substr(0, 62)) << "name of " << c.length << " characters";
        EXPECT_EQ(AlertShown(query::kMsgServerNameTooLong), c.reported) << "message 1002 for " << c.length;
    }
    EXPECT_NE(Calls().find("dbsetlname(login#"), std::string::npos) << Calls();
    // The log shows the item number as the last argument of dbsetlname, so this finds the password
    // only if it was set as item 3.
    EXPECT_NE(Calls().find(", \"secret\", 3)"), std::string::npos) << "the password is item 3:\n" << Calls();
}

TEST_F(ConnectionTest, ReleasingLoginRecordsFreesTheirLoginStructures) {
    const auto first = static_cast<tb::Handle>(Run(kLogin, {Str{"sa"}, Str{"secret"}, Str{"S1"}}));
    const auto second = static_cast<tb::Handle>(Run(kLogin, {Str{"sa"}, Str{"secret"}, Str{"S2"}}));
    ASSERT_NE(first, tb::kNullHandle);
    ASSERT_NE(second, tb::kNullHandle);
    ReleaseLoginRecord(context, first);
    EXPECT_EQ(CallCount("dbloginfree"), 1) << Calls();
    EXPECT_FALSE(tb::IsValidHandle(first)) << "the record is released";
    ReleaseAllLoginRecords(context);  // as at shutdown
    // A total of 2 shows that the general release skipped the record already released by hand;
    // freeing it again would give 3.
    EXPECT_EQ(CallCount("dbloginfree"), 2) << "the second one at shutdown:\n" << Calls();
    EXPECT_FALSE(tb::IsValidHandle(second));
    // A second general release finds nothing left to free, so repeating it does no harm.
    ReleaseAllLoginRecords(context);
    EXPECT_EQ(CallCount("dbloginfree"), 2) << "each once";
}

TEST_F(ConnectionTest, OpenBatchRunsRightAfterEveryKindOfOpen) {
    double_->setResult("dbresults", SUCCEED);
    // Option 1 holds the open batch. It must be set before the connections are made, since it runs
    // as part of each open.
    Run(kSetOption, {Integer{1}, Str{"set nocount on"}});
    const auto opened = static_cast<tb::Handle>(Run(kOpen, {Handle{login}}));
    ASSERT_NE(opened, tb::kNullHandle);
    EXPECT_EQ(Run(kConnectionStatus, {Handle{opened}}), kConnectionAvailable)
        << "dbdouble reports every connection available";
    const auto commit = static_cast<tb::Handle>(Run(kOpenCommit, {Handle{login}}));
    ASSERT_NE(commit, tb::kNullHandle);
    {
        // The third kind of connection is opened from a login by the object itself and lives only
        // to the end of this block.
        TemporaryConnection temporary(context, login);
        EXPECT_TRUE(temporary.isTemporary());
    }
    // No close batch is set in this test, so the three dbcmd calls are the open batches of the
    // ordinary, the commit and the temporary connection.
    EXPECT_EQ(CallCount("dbcmd"), 3) << "once per connection:\n" << Calls();
    const std::string calls = Calls();
    // Both searches find the first occurrence, so this compares the first open with the first
    // batch.
    EXPECT_LT(calls.find("dbopen("), calls.find("dbcmd(")) << "after dbopen:\n" << calls;
    EXPECT_NE(calls.find("open_commit(login#"), std::string::npos) << calls;
    EXPECT_NE(calls.find(", \"\")"), std::string::npos) << "open_commit gets an empty server name:\n" << calls;
    // The two calls differ in how they say that no server is named: dbopen gets a null pointer,
    // open_commit an empty string.
    EXPECT_TRUE(std::regex_search(calls, std::regex(R"(dbopen\(login#\d+, null\))"))) << "dbopen gets no server:\n" << calls;
}

TEST_F(ConnectionTest, CloseBatchRunsBeforeCloseButNotForTheCommitService) {
    double_->setResult("dbresults", SUCCEED);
    const auto opened = static_cast<tb::Handle>(Run(kOpen, {Handle{login}}));
    const auto commit = static_cast<tb::Handle>(Run(kOpenCommit, {Handle{login}}));
    // The close batch, option 2, is set after both connections are open, so it is looked up when a
    // connection closes and not stored at the open.
    Run(kSetOption, {Integer{2}, Str{"checkpoint"}});
    // This drops the calls made while opening, so the counts below start with the first close.
    double_->reset();
    Run(kClose, {Handle{opened}});
    // Equal first and last positions mean there is no second batch. They would also be equal with
    // no batch at all, which the next check rules out, because npos is not less than any position.
    EXPECT_EQ(Calls().find("dbcmd("), Calls().rfind("dbcmd(")) << "one batch:\n" << Calls();
    EXPECT_LT(Calls().find("dbcmd("), Calls().find("dbclose(")) << "before dbclose:\n" << Calls();
    Run(kCloseCommit, {Handle{commit}});
    EXPECT_EQ(CallCount("dbcmd"), 1) << "no close batch for the commit service:\n" << Calls();
    EXPECT_EQ(CallCount("close_commit"), 1);
    // The handle is used again after the close on purpose: the status command answers -1 and
    // command 23 answers 1.
    EXPECT_EQ(Run(kConnectionStatus, {Handle{opened}}), -1) << "a closed connection is unknown";
    EXPECT_EQ(Run(kDead, {Handle{opened}}), 1) << "command 23 on a closed connection";
}

TEST_F(ConnectionTest, NoMemoryForAConnectionRecordReports1006) {
    // The connection record is allocated before dbopen is called, so a failure here leaves no
    // server session to close.
    failNthAllocation = 1;
    EXPECT_EQ(Run(kOpen, {Handle{login}}), 0);
    EXPECT_TRUE(AlertShown(query::kMsgNoMemoryForRecord)) << "message 1006 expected";
    EXPECT_EQ(CallCount("dbopen"), 0) << "nothing is opened";
}

// The registry cannot grow for the new connection: no handle every command
// would refuse comes back; the server session is closed and the record freed.
TEST_F(ConnectionTest, RegistryThatCannotGrowClosesTheNewConnection) {
    struct Case { int selector; const char* open; const char* close; };
    for (const Case c : {Case{kOpen, "dbopen", "dbclose"}, Case{kOpenCommit, "open_commit", "close_commit"}}) {
        double_->reset();
        tb::ClearRecordedAlerts();
        // The count is taken after the fixture's own records exist, so only a record left over
        // from this command can change it.
        const int before = tb::testing::LiveHandleCount();
        failNthAllocation = 2;  // the record is the first allocation, the registry's growth the second
        EXPECT_EQ(Run(c.selector, {Handle{login}}), 0) << "command " << c.selector;
        EXPECT_EQ(CallCount(c.open), 1) << Calls();
        EXPECT_EQ(CallCount(c.close), 1) << "the session is closed again:\n" << Calls();
        EXPECT_TRUE(AlertShown(query::kMsgNoMemoryForRecord)) << "command " << c.selector << ": message 1006";
        EXPECT_EQ(tb::testing::LiveHandleCount(), before) << "command " << c.selector << ": the record is released";
    }
}

TEST_F(ConnectionTest, FailedOpenReleasesTheRecord) {
    // Here memory is available and the server refuses, so the record already exists when dbopen
    // fails and has to be released again.
    double_->failNth("dbopen", 1);
    const int before = tb::testing::LiveHandleCount();
    EXPECT_EQ(Run(kOpen, {Handle{login}}), 0);
    EXPECT_EQ(tb::testing::LiveHandleCount(), before) << "the record of a failed open is released";
}

// The entry is split at commas and blanks around a part are dropped, so " ncp850" gives "ncp850".
// An entry with fewer than three parts gives no value at all, not an empty string.
TEST(LocaleCharsetTest, CharsetIsTheThirdPart) {
    struct Case { const char* entry; std::optional<std::string> charset; };
    const Case cases[] = {
        {"default, us_english, ncp850", "ncp850"},
        {"fr, french,iso_1", "iso_1"},
        {"only, two", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(CharsetOfLocaleEntry(c.entry), c.charset) << "entry '" << c.entry << "'";
}

}  // namespace
}  // namespace kivo::querytest
