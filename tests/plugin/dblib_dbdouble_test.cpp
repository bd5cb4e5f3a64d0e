// dbdouble's scripting as other tests rely on it: set and queued results,
// the Nth call failing, scripted texts and column data, and the call log.
#include <string>

#include <gtest/gtest.h>

#include "core_test_support.h"
#include "plugin/dblib/DbTypes.h"

namespace kivo {
namespace {

using testsupport::DbDouble;

// Gives each test the shared library in a reset state and looks up its DB-Library functions by
// name.
class DbDoubleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Stops the test when the library did not load, as the next line would call a null
        // pointer.
        ASSERT_NE(d.reset, nullptr) << "dbdouble is not loadable";
        // Scripts and the call log belong to the one loaded library, so leftovers of an earlier
        // test would change the results.
        d.reset();
    }
    template <class Fn>
    Fn F(const char* name) {
        // Fn must match the real signature exactly, since the cast from the symbol address is not
        // checked.
        Fn fn = d.Function<Fn>(name);
        EXPECT_NE(fn, nullptr) << "dbdouble lacks " << name;
        return fn;
    }
    DbDouble& d = DbDouble::Get();
};

// Two results are queued and one is set, so four calls give REG_ROW, 7, BUF_FULL and BUF_FULL:
// queued values are used up, the set value stays.
TEST_F(DbDoubleTest, QueuedResultsComeBeforeTheSetResultAndDefaults) {
    auto nextrow = F<STATUS (*)(DBPROCESS*)>("dbnextrow");
    EXPECT_EQ(nextrow(nullptr), NO_MORE_ROWS) << "default";
    d.pushResult("dbnextrow", REG_ROW);
    d.pushResult("dbnextrow", 7);
    d.setResult("dbnextrow", BUF_FULL);
    EXPECT_EQ(nextrow(nullptr), REG_ROW);
    EXPECT_EQ(nextrow(nullptr), 7);
    EXPECT_EQ(nextrow(nullptr), BUF_FULL);
    EXPECT_EQ(nextrow(nullptr), BUF_FULL);
}

// One call precedes failNth, so with n = 2 it is the third call overall that fails, and the
// failure happens once.
TEST_F(DbDoubleTest, NthCallFromNowFails) {
    auto cmd = F<RETCODE (*)(DBPROCESS*, const char*)>("dbcmd");
    cmd(nullptr, "a");
    d.failNth("dbcmd", 2);
    EXPECT_EQ(cmd(nullptr, "b"), SUCCEED);
    EXPECT_EQ(cmd(nullptr, "c"), FAIL) << "the second call from now fails";
    EXPECT_EQ(cmd(nullptr, "d"), SUCCEED);
    EXPECT_EQ(d.callCount("dbcmd"), 4);
}

TEST_F(DbDoubleTest, TextsDataAndLog) {
    auto login = F<LOGINREC* (*)()>("dblogin");
    auto open = F<DBPROCESS* (*)(LOGINREC*, const char*)>("dbopen");
    auto name = F<char* (*)(DBPROCESS*)>("dbname");
    auto data = F<BYTE* (*)(DBPROCESS*, int)>("dbdata");
    auto datlen = F<DBINT (*)(DBPROCESS*, int)>("dbdatlen");
    DBPROCESS* dbproc = open(login(), "SERVER");
    ASSERT_NE(dbproc, nullptr);
    d.setText("dbname", "pubs");
    EXPECT_STREQ(name(dbproc), "pubs");
    d.setText("dbname", nullptr);
    EXPECT_EQ(name(dbproc), nullptr);
    const char bytes[] = {1, 2, 3};
    // Column 2 gets three bytes, so index 2 below is the last one; column 1 stays without data.
    d.setData(2, bytes, 3);
    EXPECT_EQ(datlen(dbproc, 2), 3);
    ASSERT_NE(data(dbproc, 2), nullptr);
    EXPECT_EQ(data(dbproc, 2)[2], 3);
    EXPECT_EQ(data(dbproc, 1), nullptr) << "a column without data";
    const std::string log = d.calls();
    // rfind with position 0 tests only for a prefix, which also proves the order of the first two
    // calls.
    EXPECT_EQ(log.rfind("dblogin()\ndbopen(login#", 0), 0u) << log;
    EXPECT_NE(log.find(", \"SERVER\")\ndbname(dbproc#"), std::string::npos) << "arguments are logged as text: " << log;
}

}  // namespace
}  // namespace kivo
