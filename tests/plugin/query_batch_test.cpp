// Batches and the result loop against dbdouble: command text, execution and
// LastCommand, availability marking, flushing, binding (with error 20032 and
// message 1060), binding lists without memory, the option commands, and the
// names the type procedure is asked about.
#include <regex>
#include <string>
#include <vector>

#include "plugin/dblib/Batch.h"
#include "plugin/dblib/QueryMessages.h"
#include "plugin/dblib/ResultLoop.h"
#include "plugin/ui/TraceHooks.h"
#include "query_test_support.h"

namespace kivo::querytest {
namespace {

using testhost::AlertShown;

// Command numbers that Run takes as its first argument. FlushResults, InTransaction and
// ServerTypeProcedure are called directly instead, with the fixture's context and dbproc.
constexpr int kCmd = 6, kSqlExec = 7, kResults = 8, kNextRow = 9, kBind = 10, kGetOption = 12, kCancel = 13,
              kSetOption = 43;

using BatchTest = QueryTest;

// The byte 0x8E is e-acute in the Mac Roman set and 0xE9 is the same letter in ISO 8859-1, so the
// call log shows whether the text was converted before it reached dbcmd.
TEST_F(BatchTest, CommandTextIsConvertedForTheServer) {
    // The closing quote also ends the hex escape. A letter from a to f, or a digit, right after
    // \x8E would be read as part of the escape.
    EXPECT_EQ(Run(kCmd, {Handle{connection}, Text{"select 'caf\x8E'"}}), 1);
    EXPECT_NE(Calls().find("\"select 'caf\xE9'\""), std::string::npos) << "host e-acute becomes ISO 8859-1:\n" << Calls();
}

TEST_F(BatchTest, EmptyCommandTextReports1004) {
    EXPECT_EQ(Run(kCmd, {Handle{connection}, Text{""}}), 0);
    EXPECT_TRUE(AlertShown(query::kMsgEmptyCommandText)) << "message 1004 expected";
    // The refusal comes before DB-Library is called, so nothing is added to the command buffer.
    EXPECT_EQ(CallCount("dbcmd"), 0);
}

// The two executions depend on their order: the first relies on dbstrlen having no scripted
// result, which stands for an empty buffer, and the second on the length set in between.
TEST_F(BatchTest, ExecuteSkipsAnEmptyBufferAndKeeps250CharactersOfLastCommand) {
    EXPECT_EQ(Run(kSqlExec, {Handle{connection}}), 1) << "an empty buffer succeeds";
    EXPECT_EQ(CallCount("dbsqlexec"), 0) << "without contacting the server";
    // A length of 300 lies above the limit of 250, so the copy has to be cut; the pattern below
    // checks that dbstrcpy is asked for 250 characters from position 0.
    double_->setResult("dbstrlen", 300);
    EXPECT_EQ(Run(kSqlExec, {Handle{connection}}), 1);
    EXPECT_TRUE(std::regex_search(Calls(), std::regex(R"(dbstrcpy\(dbproc#\d+, 0, 250, )"))) << Calls();
    // The first byte of lastCommand is its length and the text follows it. A limit of 250 still
    // fits in that one byte.
    EXPECT_EQ(RecordLock<ProcRecord>(connection)->lastCommand[0], 250) << "LastCommand keeps 250 characters";
}

TEST_F(BatchTest, LastCommandStopsAtTheBuffersTerminatingNul) {
    // FreeTDS's dbstrlen counts the NUL that ends the command buffer.
    double_->setResult("dbstrlen", 9);
    // The scripted length 9 is the 8 characters of "select 1" plus the NUL, so a copy that trusted
    // dbstrlen would store a length of 9.
    double_->setText("dbstrcpy", "select 1");
    EXPECT_EQ(Run(kSqlExec, {Handle{connection}}), 1);
    RecordLock<ProcRecord> record(connection);
    EXPECT_EQ(record->lastCommand[0], 8) << "the NUL is not part of LastCommand";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record->lastCommand + 1), 8), "select 1");
}

TEST_F(BatchTest, ResultsMarkTheConnectionAvailableOnlyWhenNothingIsPending) {
    struct Case { RETCODE results; RETCODE rows; RETCODE moreCommands; bool available; };
    // The rows amount to one rule: dbsetavail is called when dbresults gives NO_MORE_RESULTS, or
    // when both dbrows and dbmorecmds give FAIL. The last row shows that NO_MORE_RESULTS wins even
    // though dbmorecmds says SUCCEED, and the fourth that waiting rows alone keep the connection
    // busy.
    const Case cases[] = {
        {FAIL, FAIL, FAIL, true},           {FAIL, FAIL, SUCCEED, false},
        {SUCCEED, FAIL, FAIL, true},        {SUCCEED, SUCCEED, FAIL, false},
        {SUCCEED, FAIL, SUCCEED, false},    {NO_MORE_RESULTS, FAIL, SUCCEED, true},
    };
    for (const Case& c : cases) {
        // Clearing the double also clears its call log, so the dbsetavail count below belongs to
        // this case alone.
        double_->reset();
        double_->setResult("dbresults", c.results);
        double_->setResult("dbrows", c.rows);
        double_->setResult("dbmorecmds", c.moreCommands);
        // The command passes the code of dbresults on unchanged, whether or not it marks the
        // connection available.
        EXPECT_EQ(Run(kResults, {Handle{connection}}), c.results);
        EXPECT_EQ(CallCount("dbsetavail"), c.available ? 1 : 0)
            << "dbresults " << c.results << ", dbrows " << c.rows << ", dbmorecmds " << c.moreCommands;
    }
}

TEST_F(BatchTest, LastRowMarksAvailableUnlessMoreCommandsFollow) {
    for (const RETCODE more : {FAIL, SUCCEED}) {
        double_->reset();
        double_->setResult("dbmorecmds", more);
        // No result is scripted for dbnextrow, so this relies on the double reporting the end of
        // the rows by default.
        EXPECT_EQ(Run(kNextRow, {Handle{connection}}), NO_MORE_ROWS);
        EXPECT_EQ(CallCount("dbsetavail"), more == FAIL ? 1 : 0) << "dbmorecmds " << more;
    }
}

TEST_F(BatchTest, NoMemoryForABindingListReports1006AndFlushes) {
    // The countdown starts here, after the fixture has made its connection, so the first
    // allocation to fail is the one for the binding list.
    failNthAllocation = 1;
    EXPECT_EQ(Run(kResults, {Handle{connection}}), FAIL);
    EXPECT_TRUE(AlertShown(query::kMsgNoMemoryForRecord)) << "message 1006 expected";
    EXPECT_EQ(CallCount("dbcancel"), 1) << "pending results are flushed";
    // The list is allocated before dbresults is called. Running out of memory therefore stops the
    // command before it moves to a result whose columns could not be bound.
    EXPECT_EQ(CallCount("dbresults"), 0);
    EXPECT_EQ(RecordLock<ProcRecord>(connection)->bindings, tb::kNullHandle) << "the connection keeps no list";
}

TEST_F(BatchTest, BindingABadColumnReachesTheErrorHandlerWith20032) {
    std::vector<std::string> events;
    // The watcher holds a reference to the local events vector, so it must be removed before the
    // test returns.
    testing::WatchTrace([&](const std::string& event) { events.push_back(event); });
    // With two columns in the result, column 3 is the first number out of range. The variable v
    // exists, so the refusal can't be due to an unknown name.
    double_->setResult("dbnumcols", 2);
    host.variables["v"] = testhost::LongValue(0);
    EXPECT_EQ(Run(kBind, {Handle{connection}, Integer{3}, Str{"v"}}), 0);
    testing::WatchTrace(nullptr);
    EXPECT_TRUE(AlertShown(query::kErrColumnOutOfRange)) << "error alert for 20032";
    // Searching backwards from position 0 can match only at the start, which makes rfind a test
    // for a prefix.
    EXPECT_NE(std::find_if(events.begin(), events.end(),
                           [](const std::string& e) { return e.rfind("error 20032 severity 7", 0) == 0; }),
              events.end())
        << "the error reaches the handler with severity 7";
}

// A name the host does not know is refused at the call, a variable or a
// field reference alike (an unknown table, an unknown field, a field name in
// another case), instead of a binding that would drop every value.
TEST_F(BatchTest, BindingAnUnknownHostObjectReports1060) {
    // Column 1 is within range here, so the name is what gets the binding refused.
    double_->setResult("dbnumcols", 2);
    for (const char* name : {"nowhere", "[People]NoField", "[Nowhere]Name", "[People]name", "[people]Name"}) {
        // Without this an alert from the previous name would satisfy the check for the next one.
        tb::ClearRecordedAlerts();
        EXPECT_EQ(Run(kBind, {Handle{connection}, Integer{1}, Str{name}}), 0) << name;
        EXPECT_TRUE(AlertShown(query::kMsgNoSuchHostObject)) << name << ": message 1060 expected";
    }
    tb::ClearRecordedAlerts();
    // The accepted name differs from two refused ones only in case, which shows that table and
    // field names are compared with case.
    EXPECT_EQ(Run(kBind, {Handle{connection}, Integer{1}, Str{"[People]Name"}}), 1) << "a known field binds";
    EXPECT_FALSE(AlertShown(query::kMsgNoSuchHostObject));
}

// Memory for the binding list runs out: the refusal says so.
TEST_F(BatchTest, BindingWithoutMemoryReports1006) {
    double_->setResult("dbnumcols", 2);
    host.variables["v"] = testhost::LongValue(0);
    double_->setResult("dbresults", SUCCEED);
    // The results command runs while memory is still available. The failure set after it then
    // strikes during the bind and not while the results command sets up its list.
    ASSERT_EQ(Run(kResults, {Handle{connection}}), SUCCEED);
    failNthAllocation = 1;
    EXPECT_EQ(Run(kBind, {Handle{connection}, Integer{2}, Str{"v"}}), 0);
    EXPECT_TRUE(AlertShown(query::kMsgNoMemoryForRecord)) << "message 1006 expected";
}

TEST_F(BatchTest, CancelMarksAvailable) {
    EXPECT_EQ(Run(kCancel, {Handle{connection}}), 1);
    EXPECT_EQ(CallCount("dbsetavail"), 1);
    // The double is not reset, so the count of 1 below is still the call from the successful
    // cancel.
    double_->setResult("dbcancel", FAIL);
    EXPECT_EQ(Run(kCancel, {Handle{connection}}), 0);
    EXPECT_EQ(CallCount("dbsetavail"), 1) << "a failed cancel leaves the connection busy";
}

TEST_F(BatchTest, FlushWithoutCancelReadsUpToTheLastResult) {
    context.cancelOnFlush = false;
    // The scripted answers drive one full turn: dbcanquery drops the current rows, SUCCEED leads
    // to dbresults and a second dbcanquery, and FAIL ends the loop. That gives two dbcanquery
    // calls against one dbresults.
    double_->pushResult("dbmorecmds", SUCCEED);
    double_->pushResult("dbmorecmds", FAIL);
    // This answer stays SUCCEED for every call, so only dbmorecmds can end the loop.
    double_->setResult("dbresults", SUCCEED);
    EXPECT_EQ(FlushResults(context, dbproc), SUCCEED);
    EXPECT_EQ(CallCount("dbcancel"), 0);
    EXPECT_EQ(CallCount("dbcanquery"), 2) << Calls();
    EXPECT_EQ(CallCount("dbresults"), 1) << Calls();
    EXPECT_EQ(CallCount("dbsetavail"), 1);
}

TEST_F(BatchTest, InTransactionReadsTrancountAndFlushes) {
    double_->setResult("dbresults", SUCCEED);
    double_->setResult("dbnextrow", REG_ROW);
    double_->setResult("dbdatlen", 4);
    // A count of 0 means no open transaction and 2 means nested ones; any value but 0 has to give
    // true.
    for (const std::int32_t count : {0, 2}) {
        SetLongColumn(1, count);
        EXPECT_EQ(InTransaction(context, dbproc), count != 0) << "@@trancount " << count;
    }
    // The count covers both turns of the loop, one dbcancel for each.
    EXPECT_EQ(CallCount("dbcancel"), 2) << "the rest of the result is flushed each time";
    double_->setResult("dbsqlexec", FAIL);
    // A caller that can't learn the state is told that a transaction is open, the more cautious of
    // the two answers.
    EXPECT_TRUE(InTransaction(context, dbproc)) << "an unreadable answer counts as a transaction";
}

// Each name is wrapped in double quotes and every double quote inside it is doubled, so it can't
// end the literal early. For example q"" becomes q followed by four quotes, and the closing quote
// makes five. Apostrophes, semicolons and dashes pass through unchanged.
TEST_F(BatchTest, TypeProcedureTakesBothNamesAsLiteralsWhateverTheyHold) {
    const struct {
        std::string table, column, statement;
    } cases[] = {
        {"items", "price", R"(sp_GetTypeQX "items","price")"},
        {R"(x",1 drop table items --)", "a", R"(sp_GetTypeQX "x"",1 drop table items --","a")"},
        {"items", "a;delete items", R"(sp_GetTypeQX "items","a;delete items")"},
        {"o'neil", R"(q"")", R"(sp_GetTypeQX "o'neil","q""""")"},
    };
    for (const auto& c : cases) {
        ServerTypeProcedure(context, dbproc, c.table, c.column);
        // Calling back() on an empty list is undefined, so the test stops here if no statement was
        // sent.
        ASSERT_FALSE(Statements().empty());
        EXPECT_EQ(Statements().back(), c.statement) << c.table << " / " << c.column;
    }
}

TEST_F(BatchTest, OptionsAndTheirMessages) {
    struct Case { std::int16_t option; std::string value; int message; std::string readBack; };
    // The order of the rows matters, because a refused value must leave the one before it in
    // place: option 4 is set to 2, so both "5" and "x" still read back 2. An empty value for
    // option 3 reads back as 0 without a message, and "dmyx" is cut to its first three letters.
    const Case cases[] = {
        {1, "set nocount on", 0, "set nocount on"},
        {3, "25", 0, "25"},
        {3, "", 0, "0"},
        {3, "-1", query::kMsgOptionNotNumeric, "0"},
        {4, "2", 0, "2"},
        {4, "5", query::kMsgDateStyleOutOfRange, "2"},
        {4, "x", query::kMsgOptionNotNumeric, "2"},
        {5, "YMD", 0, "YMD"},
        {5, "dmyx", 0, "dmy"},
        {5, "abc", query::kMsgBadDateOrder, "dmy"},
        {6, "1", 0, "1"},
        {7, "1", query::kMsgUnknownOption, ""},
    };
    for (const Case& c : cases) {
        tb::ClearRecordedAlerts();
        std::vector<std::string> events;
        testing::WatchTrace([&](const std::string& event) { events.push_back(event); });
        Run(kSetOption, {Integer{c.option}, Str{c.value}});
        testing::WatchTrace(nullptr);
        // The space after the number keeps a longer number that starts with the same digits from
        // matching.
        const bool reported = std::any_of(events.begin(), events.end(), [&](const std::string& e) {
            return c.message != 0 && e.rfind("message " + std::to_string(c.message) + " ", 0) == 0;
        });
        EXPECT_EQ(reported, c.message != 0) << "option " << c.option << " value '" << c.value << "'";
        Run(kGetOption, {Integer{c.option}});
        EXPECT_EQ(ResultString(), c.readBack) << "option " << c.option << " after '" << c.value << "'";
    }
    EXPECT_FALSE(AlertShown(query::kMsgBadDateOrder)) << "message 1071 has severity 0: never shown";
}

}  // namespace
}  // namespace kivo::querytest
