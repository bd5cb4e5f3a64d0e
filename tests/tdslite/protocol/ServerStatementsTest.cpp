// Statements real clients send to tdslite, through DB-Library: waitfor that
// waits and yields to a cancel, browse information only in browse mode, and
// the files tdslite and tools/with-tdslite
// leave behind, private to their owner.
#include "ServerFixture.h"

namespace tdslite::testing {
namespace {

using Clock = std::chrono::steady_clock;

class TdsliteStatements : public TdsliteServer {};

TEST_F(TdsliteStatements, WaitforDelayWaits) {
    auto db = connect();
    ASSERT_TRUE(db);
    const auto start = Clock::now();
    EXPECT_EQ(scalar(db.get(), "waitfor delay '00:00:01.200' select 'after'"), "after");
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1200));
}

TEST_F(TdsliteStatements, CancelEndsAWaitfor) {
    auto db = connect();
    ASSERT_TRUE(db);
    DBPROCESS* p = db.get();
    ASSERT_EQ(dbcmd(p, "waitfor delay '00:05:00' select 'never'"), SUCCEED);
    ASSERT_EQ(dbsqlsend(p), SUCCEED);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto start = Clock::now();
    EXPECT_EQ(dbcancel(p), SUCCEED);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30)) << "the cancel must not wait the five minutes out";
    EXPECT_EQ(scalar(p, "select 'usable'"), "usable");
}

TEST_F(TdsliteStatements, WaitforWithABadTimeIsASyntaxError) {
    auto db = connect();
    ASSERT_TRUE(db);
    ClearMessages();
    EXPECT_FALSE(RunBatch(db.get(), "waitfor delay 'soon'").ok);
    EXPECT_TRUE(HasMessage(102)) << LastMessage();
}

// Whether DB-Library reads each column of `sql`'s first result as updatable.
std::vector<bool> Updatable(DBPROCESS* p, const std::string& sql) {
    std::vector<bool> flags;
    if (!Send(p, sql) || dbresults(p) != SUCCEED) return flags;
    for (int c = 1; c <= dbnumcols(p); ++c) {
        DBCOL col{};
        col.SizeOfStruct = sizeof col;
        flags.push_back(dbcolinfo(p, CI_REGULAR, c, 0, &col) == SUCCEED && col.Updatable == TRUE);
    }
    dbcancel(p);
    return flags;
}

TEST_F(TdsliteStatements, ColumnsAreUpdatableOnlyInBrowseMode) {
    auto db = connect();
    ASSERT_TRUE(db);
    DBPROCESS* p = db.get();
    exec(p, "create table browsed (k int, v varchar(5), timestamp)\ncreate unique index browsed_k on browsed (k)\n"
            "insert browsed (k, v) values (1, 'a')\ncreate table plain (k int, v varchar(5))");
    EXPECT_EQ(Updatable(p, "select k, v from browsed"), (std::vector<bool>{false, false}));
    EXPECT_EQ(Updatable(p, "select k, v from plain for browse"), (std::vector<bool>{false, false}))
        << "no timestamp, no unique index: nothing to browse";
    EXPECT_EQ(Updatable(p, "select k, v from browsed for browse"), (std::vector<bool>{true, true, false}))
        << "the hidden timestamp is not updatable";
}

// Every file and folder under dir: readable and writable by the owner only.
void ExpectPrivate(const fs::path& dir) {
    ASSERT_TRUE(fs::exists(dir));
    const auto others = fs::perms::group_all | fs::perms::others_all;
    EXPECT_EQ(fs::status(dir).permissions() & others, fs::perms::none) << dir;
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        ++files;
        EXPECT_EQ(entry.status().permissions() & others, fs::perms::none) << entry.path() << " is readable by others";
    }
    EXPECT_GT(files, 0u);
}

TEST(TdsliteFiles, DatabasesAndJournalsArePrivate) {
    const fs::path dir = FreshDir("files");
    {
        ServerProcess server(dir / "data");
        ASSERT_TRUE(server.started());
        auto db = ConnectTo(server);
        ASSERT_TRUE(db);
        EXPECT_TRUE(RunBatch(db.get(), "create database filesdb\ncreate table t (a int)\ninsert into t values (1)").ok);
        ExpectPrivate(dir / "data");  // with the WAL files of open databases
        server.stop();
    }
    ExpectPrivate(dir / "data");
    fs::remove_all(dir);
}

TEST(TdsliteFiles, WithTdsliteKeepsItsDataFolderPrivate) {
    const fs::path dir = FreshDir("with");
    const fs::path binDir = fs::path(TDSLITE_BINARY).parent_path();
    const std::string command = "umask 022; KIVO_BUILD='" + binDir.parent_path().string() + "' '" TDSLITE_WITH_SCRIPT
                                "' --data '" + (dir / "data").string() + "' -- true";
    ASSERT_EQ(::system(command.c_str()), 0);
    ExpectPrivate(dir / "data");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace tdslite::testing
