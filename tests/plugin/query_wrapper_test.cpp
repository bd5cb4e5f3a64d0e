// The thin DB-Library wrappers of selectors 4 to 49 against dbdouble: the
// call each makes, the value it stores, empty parameters passed as none, and
// the failure values of invalid connections.
#include <string>

#include "plugin/core/CoreMessages.h"
#include "query_test_support.h"

namespace kivo::querytest {
namespace {

using testhost::AlertShown;

using WrapperCallTest = QueryTest;

TEST_F(WrapperCallTest, EachWrapperMakesItsCallAndStoresItsValue) {
    struct Case {
        int selector;
        std::vector<Argument> extra;  // after the connection
        const char* function;
        long scripted;
        std::int32_t expected;
        const char* call;  // the logged call after "name(dbproc#N"
    };
    const std::vector<Case> cases = {
        {17, {Long{5}, Str{""}}, "dbclropt", SUCCEED, 1, ", 5, null)"},
        {17, {Long{5}, Str{"10"}}, "dbclropt", SUCCEED, 1, ", 5, \"10\")"},
        {30, {Long{3}, Str{""}}, "dbisopt", 7, 1, ", 3, null)"},
        {46, {Long{2}, Str{"x"}}, "dbsetopt", FAIL, 0, ", 2, \"x\", 0)"},
        {18, {}, "dbcmdrow", SUCCEED, 1, ")"},
        {20, {Long{2}}, "dbcoltype", SYBINT4, SYBINT4, ", 2)"},
        {21, {}, "dbcount", 12, 12, ")"},
        {22, {}, "dbcurrow", 4, 4, ")"},
        {24, {}, "dbfirstrow", 1, 1, ")"},
        {31, {}, "dblastrow", 9, 9, ")"},
        {33, {}, "dbmorecmds", SUCCEED, 1, ")"},
        {35, {Long{1}}, "dbnumalts", 2, 2, ", 1)"},
        {36, {}, "dbnumcols", 5, 5, ")"},
        {37, {}, "dbnumcompute", 1, 1, ")"},
        {41, {}, "dbrows", SUCCEED, 1, ")"},
        {42, {Integer{0}}, "dbrowtype", REG_ROW, REG_ROW, ")"},
        {48, {}, "dbsqlok", SUCCEED, 1, ")"},
        {49, {}, "dbsqlsend", FAIL, 0, ")"},
        {23, {}, "dbdead", 1, 1, ")"},
    };
    for (const Case& c : cases) {
        double_->reset();
        double_->setResult(c.function, c.scripted);
        std::vector<Argument> arguments{Handle{connection}};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(Run(c.selector, arguments), c.expected) << "command " << c.selector;
        const std::string expectedCall = std::string(c.function) + "(dbproc#";
        const std::string calls = Calls();
        const auto at = calls.find(expectedCall);
        ASSERT_NE(at, std::string::npos) << "command " << c.selector << " calls " << c.function << ":\n" << calls;
        const auto rest = calls.substr(calls.find_first_not_of("0123456789", at + expectedCall.size()));
        EXPECT_EQ(rest.substr(0, std::string(c.call).size()), c.call) << "arguments of " << c.function;
    }
}

TEST_F(WrapperCallTest, StringResultsCopyTheLibrarysText) {
    double_->setText("dbname", "pubs2");
    Run(34, {Handle{connection}});
    EXPECT_EQ(ResultString(), "pubs2") << "command 34";
    double_->setText("dbcolname", "price");
    Run(19, {Handle{connection}, Long{1}});
    EXPECT_EQ(ResultString(), "price") << "command 19";
    Run(15, {Handle{connection}});
    EXPECT_EQ(ResultString(), "") << "a null from dbchange leaves the empty string";
}

TEST_F(WrapperCallTest, OrderCommandsWithoutTheLibraryFunctionsAnswerMinusOne) {
    table.dbnumorders = nullptr;  // as with FreeTDS
    table.dbordercol = nullptr;
    EXPECT_EQ(Run(38, {Handle{connection}}), -1) << "command 38";
    EXPECT_EQ(Run(39, {Handle{connection}, Long{1}}), -1) << "command 39";
}

TEST_F(WrapperCallTest, InvalidConnectionsGiveTheFailureValues) {
    Run(11, {Handle{connection}});  // closed from here on
    struct Case { int selector; std::vector<Argument> extra; std::int32_t expected; bool reported; };
    const std::vector<Case> cases = {
        {20, {Long{1}}, -1, true}, {21, {}, -1, true}, {42, {Integer{0}}, -2, true},
        {23, {}, 1, false},        {91, {}, -1, true},  {9, {}, 0, true},
    };
    for (const Case& c : cases) {
        tb::ClearRecordedAlerts();
        std::vector<Argument> arguments{Handle{connection}};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(Run(c.selector, arguments), c.expected) << "command " << c.selector;
        EXPECT_EQ(AlertShown(kMsgBadConnectionHandle), c.reported) << "message 1047 for command " << c.selector;
    }
}

}  // namespace
}  // namespace kivo::querytest
