// The protocol layer seen through FreeTDS's DB-Library (linked directly),
// with the scripted FakeServer behind it: login, every type and NULL,
// multi-statement batches and counts, messages, cancel, compute rows, RPC
// with output parameters, text and image with text pointers, browse
// information, packet size, several connections, malformed input.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "DbLibSupport.h"
#include "InProcessServer.h"

namespace tdslite::testing {
namespace {

class DbLibFake : public ::testing::Test {
protected:
    void SetUp() override {
        InitDbLib();
        ClearMessages();
    }
    DbProcess connect(ConnectOptions o = {}) {
        if (o.password.empty()) o.password = kFakePassword;
        return Connect(server.address(), o);
    }
    InProcessServer server;
};

bool HasMessage(int number) {
    for (const auto& m : Messages())
        if (m.number == number) return true;
    return false;
}

TEST_F(DbLibFake, LoginSucceedsAndReportsDatabaseAndSpid) {
    auto db = connect();
    ASSERT_TRUE(db) << "dbopen failed with the right password";
    EXPECT_STREQ(dbname(db.get()), "master");
    EXPECT_GE(dbspid(db.get()), 10) << "FreeTDS's 'select @@spid' row was not read";
    EXPECT_EQ(dbtds(db.get()), DBTDS_5_0);
}

TEST_F(DbLibFake, LoginFailsWithWrongPassword) {
    ConnectOptions o;
    o.password = "wrong";
    auto db = connect(o);
    EXPECT_FALSE(db) << "dbopen must fail with a wrong password";
    EXPECT_TRUE(HasMessage(4002)) << "the server should report message 4002";
}

TEST_F(DbLibFake, LoginFailsForUnknownUser) {
    ConnectOptions o;
    o.user = "nobody";
    EXPECT_FALSE(connect(o));
}

TEST_F(DbLibFake, LongPasswordTravelsInTheRemotePasswordField) {
    ConnectOptions o;
    o.password = std::string(40, 'p');  // longer than the 30-byte field: must not be accepted as "secret"
    EXPECT_FALSE(connect(o));
}

TEST_F(DbLibFake, AutomaticVersionFallsBackToTds50) {
    // With "tds version = auto" FreeTDS first sends a TDS 7 pre-login; the
    // server closes that connection and FreeTDS retries with 5.0.
    const std::string conf = ::testing::TempDir() + "tdslite-auto.conf";
    std::ofstream(conf) << "[global]\n\ttds version = auto\n";
    ::setenv("FREETDSCONF", conf.c_str(), 1);
    ConnectOptions o;
    o.pinVersion = false;
    auto db = connect(o);
    ::unsetenv("FREETDSCONF");
    ASSERT_TRUE(db) << "the automatic version choice did not fall back to 5.0";
    EXPECT_EQ(dbtds(db.get()), DBTDS_5_0);
}

TEST_F(DbLibFake, ServerChoosesTheLargerPacketSize) {
    auto db = connect();
    ASSERT_TRUE(db);
    EXPECT_EQ(dbgetpacket(db.get()), 4096);
    const auto r = RunBatch(db.get(), "rows 2000");
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.sets.size(), 1u);
    EXPECT_EQ(r.sets[0].rows.size(), 2000u);
}

TEST_F(DbLibFake, EveryTypeAndNull) {
    auto db = connect();
    ASSERT_TRUE(db);
    ASSERT_TRUE(Send(db.get(), "types"));
    ASSERT_EQ(dbresults(db.get()), SUCCEED);
    DBPROCESS* p = db.get();
    ASSERT_EQ(dbnumcols(p), 17);
    // DB-Library reports varchar as SYBCHAR and varbinary as SYBBINARY; dbvarylen tells them apart.
    const int expectedTypes[] = {SYBCHAR, SYBCHAR, SYBBINARY, SYBBINARY, SYBINT1,  SYBBIT,
                                 SYBINT2, SYBINT4, SYBREAL,   SYBFLT8,   SYBMONEY, SYBMONEY4,
                                 SYBDATETIME, SYBDATETIME4, SYBTEXT, SYBIMAGE, SYBBINARY};
    for (int c = 1; c <= 17; ++c) EXPECT_EQ(dbcoltype(p, c), expectedTypes[c - 1]) << "column " << c;
    EXPECT_EQ(dbcollen(p, 1), 10);
    EXPECT_EQ(dbcollen(p, 2), 20);
    EXPECT_TRUE(dbvarylen(p, 2));
    EXPECT_TRUE(dbvarylen(p, 4));
    EXPECT_EQ(dbcolutype(p, 17), 80) << "timestamp user type";
    ASSERT_EQ(dbnextrow(p), REG_ROW);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dbdata(p, 1)), dbdatlen(p, 1)), "abc       ");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dbdata(p, 2)), dbdatlen(p, 2)), "hello");
    EXPECT_EQ(dbdatlen(p, 3), 4);
    EXPECT_EQ(0, std::memcmp(dbdata(p, 4), "\xde\xad\x00\xef", 4));
    EXPECT_EQ(*reinterpret_cast<DBTINYINT*>(dbdata(p, 5)), 200);
    EXPECT_EQ(*reinterpret_cast<DBBIT*>(dbdata(p, 6)), 1);
    EXPECT_EQ(*reinterpret_cast<DBSMALLINT*>(dbdata(p, 7)), -1234);
    EXPECT_EQ(*reinterpret_cast<DBINT*>(dbdata(p, 8)), -123456789);
    EXPECT_FLOAT_EQ(*reinterpret_cast<DBREAL*>(dbdata(p, 9)), 1.5f);
    EXPECT_DOUBLE_EQ(*reinterpret_cast<DBFLT8*>(dbdata(p, 10)), -2.25e10);
    EXPECT_EQ(ColumnText(p, 11), "12345.6789");
    const auto* money = reinterpret_cast<DBMONEY*>(dbdata(p, 11));
    EXPECT_EQ((static_cast<std::int64_t>(money->mnyhigh) << 32) | money->mnylow, 123456789);
    EXPECT_EQ(reinterpret_cast<DBMONEY4*>(dbdata(p, 12))->mny4, -12345);
    const auto* dt = reinterpret_cast<DBDATETIME*>(dbdata(p, 13));
    EXPECT_EQ(dt->dtdays, 36524);
    EXPECT_EQ(dt->dttime, 300 * 3600 + 150);
    const auto* sdt = reinterpret_cast<DBDATETIME4*>(dbdata(p, 14));
    EXPECT_EQ(sdt->days, 36524);
    EXPECT_EQ(sdt->minutes, 61);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dbdata(p, 15)), dbdatlen(p, 15)), "some text");
    EXPECT_EQ(dbdatlen(p, 16), 2);
    ASSERT_NE(dbtxptr(p, 15), nullptr);
    EXPECT_EQ(dbtxptr(p, 15)[0], 1);
    EXPECT_EQ(dbtxtimestamp(p, 15)[0], 0xA0);
    EXPECT_EQ(0, std::memcmp(dbdata(p, 17), "\0\0\0\0\0\0\x12\x34", 8));
    EXPECT_EQ(dbnextrow(p), NO_MORE_ROWS);
    EXPECT_EQ(DBCOUNT(p), 1);

    ASSERT_EQ(dbresults(p), SUCCEED);
    for (int c = 1; c <= 17; ++c) EXPECT_EQ(dbcoltype(p, c), expectedTypes[c - 1]) << "nullable column " << c;
    ASSERT_EQ(dbnextrow(p), REG_ROW);
    for (int c = 1; c <= 17; ++c) {
        EXPECT_EQ(dbdatlen(p, c), 0) << "column " << c << " should be NULL";
        EXPECT_EQ(dbdata(p, c), nullptr) << "column " << c << " should be NULL";
    }
    ASSERT_EQ(dbnextrow(p), REG_ROW);
    EXPECT_EQ(*reinterpret_cast<DBINT*>(dbdata(p, 8)), 9);
    EXPECT_EQ(*reinterpret_cast<DBTINYINT*>(dbdata(p, 5)), 7);
    EXPECT_EQ(reinterpret_cast<DBDATETIME4*>(dbdata(p, 14))->minutes, 4);
    EXPECT_EQ(dbnextrow(p), NO_MORE_ROWS);
    EXPECT_EQ(DBCOUNT(p), 2);
    EXPECT_EQ(dbresults(p), NO_MORE_RESULTS);
}

TEST_F(DbLibFake, EmptyStringsGoOutAsOneBlankOrZero) {
    auto db = connect();
    ASSERT_TRUE(db);
    ASSERT_TRUE(Send(db.get(), "empty"));
    ASSERT_EQ(dbresults(db.get()), SUCCEED);
    ASSERT_EQ(dbnextrow(db.get()), REG_ROW);
    for (int c = 1; c <= 4; ++c) ASSERT_EQ(dbdatlen(db.get(), c), 1) << "column " << c;
    EXPECT_EQ(dbdata(db.get(), 1)[0], ' ');
    EXPECT_EQ(dbdata(db.get(), 2)[0], ' ');
    EXPECT_EQ(dbdata(db.get(), 3)[0], 0);
    EXPECT_EQ(dbdata(db.get(), 4)[0], 0);
}

TEST_F(DbLibFake, MultiStatementBatchReportsEachCount) {
    auto db = connect();
    ASSERT_TRUE(db);
    const auto r = RunBatch(db.get(), "rows 2\ncount 5\nrows 0\nset nocount on");
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.sets.size(), 4u);
    EXPECT_EQ(r.sets[0].rows.size(), 2u);
    EXPECT_EQ(r.sets[0].count, 2);
    EXPECT_TRUE(r.sets[1].columns.empty());
    EXPECT_EQ(r.sets[1].count, 5);
    EXPECT_EQ(r.sets[2].rows.size(), 0u);
    EXPECT_EQ(r.sets[2].count, 0);
    EXPECT_EQ(r.sets[3].count, -1) << "a DONE without the count bit";
}

TEST_F(DbLibFake, MessagesCarryEveryField) {
    auto db = connect();
    ASSERT_TRUE(db);
    ClearMessages();
    const auto r = RunBatch(db.get(), "info just saying\nerror it broke");
    EXPECT_FALSE(r.ok) << "the second statement failed";
    const auto msgs = Messages();
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0].number, 5701);
    EXPECT_EQ(msgs[0].severity, 0);
    EXPECT_EQ(msgs[0].text, "just saying");
    EXPECT_EQ(msgs[1].number, 50000);
    EXPECT_EQ(msgs[1].state, 2);
    EXPECT_EQ(msgs[1].severity, 16);
    EXPECT_EQ(msgs[1].text, "it broke");
    EXPECT_EQ(msgs[1].server, "FAKE");
    EXPECT_EQ(msgs[1].procedure, "fakeproc");
    EXPECT_EQ(msgs[1].line, 3);
    const auto again = RunBatch(db.get(), "rows 1");
    EXPECT_TRUE(again.ok) << "the connection is usable after an error";
}

TEST_F(DbLibFake, CancelInTheMiddleOfAMillionRows) {
    auto db = connect();
    ASSERT_TRUE(db);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(Send(db.get(), "rows 1000000"));
    ASSERT_EQ(dbresults(db.get()), SUCCEED);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(dbnextrow(db.get()), REG_ROW);
    EXPECT_EQ(dbcancel(db.get()), SUCCEED);
    const auto r = RunBatch(db.get(), "rows 3");
    ASSERT_TRUE(r.ok) << "the connection must be usable after the cancel";
    ASSERT_EQ(r.sets.size(), 1u);
    EXPECT_EQ(r.sets[0].rows.size(), 3u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "the cancel did not stop the stream";
}

TEST_F(DbLibFake, CancelAfterTheEndAndBeforeResults) {
    auto db = connect();
    ASSERT_TRUE(db);
    // All rows read, results not yet exhausted.
    ASSERT_TRUE(Send(db.get(), "rows 3\nrows 2"));
    ASSERT_EQ(dbresults(db.get()), SUCCEED);
    while (dbnextrow(db.get()) != NO_MORE_ROWS) {
    }
    EXPECT_EQ(dbcancel(db.get()), SUCCEED);
    // Cancel right after dbsqlexec.
    ASSERT_TRUE(Send(db.get(), "rows 5"));
    EXPECT_EQ(dbcancel(db.get()), SUCCEED);
    // Cancel with nothing pending.
    EXPECT_EQ(dbcancel(db.get()), SUCCEED);
    const auto r = RunBatch(db.get(), "rows 4");
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.sets.size(), 1u);
    EXPECT_EQ(r.sets[0].rows.size(), 4u);
}

TEST_F(DbLibFake, ComputeRowsByGroupAndTotal) {
    auto db = connect();
    ASSERT_TRUE(db);
    DBPROCESS* p = db.get();
    ASSERT_TRUE(Send(p, "compute"));
    ASSERT_EQ(dbresults(p), SUCCEED);
    EXPECT_EQ(dbnumcompute(p), 2);
    EXPECT_EQ(dbnumalts(p, 1), 1);
    EXPECT_EQ(dbaltop(p, 1, 1), SYBAOPSUM);
    EXPECT_EQ(dbaltop(p, 2, 1), SYBAOPCNT);
    EXPECT_EQ(dbaltcolid(p, 1, 1), 2);
    int byCount = 0;
    const BYTE* by = dbbylist(p, 1, &byCount);
    ASSERT_EQ(byCount, 1);
    EXPECT_EQ(by[0], 1);
    std::vector<std::string> seen;
    STATUS s;
    while ((s = dbnextrow(p)) != NO_MORE_ROWS) {
        ASSERT_NE(s, FAIL);
        if (s == REG_ROW) {
            seen.push_back("row " + ColumnText(p, 1) + " " + ColumnText(p, 2));
        } else {
            const DBINT v = *reinterpret_cast<DBINT*>(dbadata(p, s, 1));
            seen.push_back("compute " + std::to_string(s) + " " + std::to_string(v));
        }
    }
    const std::vector<std::string> expected = {"row a 1", "row a 2", "compute 1 3", "row b 3", "compute 1 3",
                                               "compute 2 3"};
    EXPECT_EQ(seen, expected);
}

TEST_F(DbLibFake, RpcReturnsStatusAndOutputParameters) {
    auto db = connect();
    ASSERT_TRUE(db);
    DBPROCESS* p = db.get();
    ASSERT_EQ(dbrpcinit(p, const_cast<char*>("echo"), 0), SUCCEED);
    DBINT in = 21;
    ASSERT_EQ(dbrpcparam(p, const_cast<char*>("@n"), DBRPCRETURN, SYBINT4, -1, -1, reinterpret_cast<BYTE*>(&in)),
              SUCCEED);
    char text[] = "abc";
    ASSERT_EQ(dbrpcparam(p, const_cast<char*>("@s"), DBRPCRETURN, SYBVARCHAR, 20, 3, reinterpret_cast<BYTE*>(text)),
              SUCCEED);
    DBFLT8 f = 2.5;
    ASSERT_EQ(dbrpcparam(p, const_cast<char*>("@f"), 0, SYBFLT8, -1, -1, reinterpret_cast<BYTE*>(&f)), SUCCEED);
    ASSERT_EQ(dbrpcparam(p, const_cast<char*>("@z"), DBRPCRETURN, SYBINT4, -1, 0, nullptr), SUCCEED);
    ASSERT_EQ(dbrpcsend(p), SUCCEED);
    ASSERT_EQ(dbsqlok(p), SUCCEED);
    while (dbresults(p) == SUCCEED) {
        while (dbnextrow(p) != NO_MORE_ROWS) {
        }
    }
    ASSERT_TRUE(dbhasretstat(p));
    EXPECT_EQ(dbretstatus(p), 7);
    ASSERT_EQ(dbnumrets(p), 3);
    EXPECT_STREQ(dbretname(p, 1), "@n");
    EXPECT_EQ(*reinterpret_cast<DBINT*>(dbretdata(p, 1)), 42);
    EXPECT_STREQ(dbretname(p, 2), "@s");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dbretdata(p, 2)), dbretlen(p, 2)), "abc");
    EXPECT_EQ(dbretlen(p, 3), 0) << "a NULL output parameter";
}

TEST_F(DbLibFake, RpcWithRowsAndUnknownProcedure) {
    auto db = connect();
    ASSERT_TRUE(db);
    DBPROCESS* p = db.get();
    ASSERT_EQ(dbrpcinit(p, const_cast<char*>("rowsproc"), 0), SUCCEED);
    ASSERT_EQ(dbrpcsend(p), SUCCEED);
    ASSERT_EQ(dbsqlok(p), SUCCEED);
    int rows = 0;
    while (dbresults(p) == SUCCEED)
        while (dbnextrow(p) != NO_MORE_ROWS) ++rows;
    EXPECT_EQ(rows, 3);
    EXPECT_TRUE(dbhasretstat(p));
    EXPECT_EQ(dbretstatus(p), 0);

    ClearMessages();
    ASSERT_EQ(dbrpcinit(p, const_cast<char*>("nosuch"), 0), SUCCEED);
    ASSERT_EQ(dbrpcsend(p), SUCCEED);
    dbsqlok(p);
    while (dbresults(p) == SUCCEED) {
    }
    EXPECT_TRUE(HasMessage(2812));
}

TEST_F(DbLibFake, TextAndImageCarryTextPointers) {
    auto db = connect();
    ASSERT_TRUE(db);
    DBPROCESS* p = db.get();
    ASSERT_TRUE(Send(p, "text"));
    ASSERT_EQ(dbresults(p), SUCCEED);
    ASSERT_EQ(dbnextrow(p), REG_ROW);
    EXPECT_EQ(dbdatlen(p, 1), 1000);
    EXPECT_EQ(dbtxptr(p, 1)[15], 16);
    EXPECT_EQ(dbtxtimestamp(p, 2)[7], 0xA7);
    EXPECT_EQ(dbdatlen(p, 2), 3);
    ASSERT_EQ(dbnextrow(p), REG_ROW);
    EXPECT_EQ(dbdatlen(p, 1), 0) << "a NULL text";
    EXPECT_EQ(dbdata(p, 1), nullptr);
    EXPECT_EQ(dbnextrow(p), NO_MORE_ROWS);
}

TEST_F(DbLibFake, WritetextSendsBulkData) {
    auto db = connect();
    ASSERT_TRUE(db);
    DBPROCESS* p = db.get();
    // The fake treats any batch starting "writetext" as the writetext statement.
    DBBINARY pointer[16] = {1, 2, 3};
    DBBINARY stamp[8] = {9};
    std::string data(5000, 'q');
    data[0] = 'A';
    ASSERT_EQ(dbwritetext(p, const_cast<char*>("docs.body"), pointer, 16, stamp, TRUE, static_cast<DBINT>(data.size()),
                          reinterpret_cast<BYTE*>(data.data())),
              SUCCEED);
    EXPECT_EQ(server.engine.lastBulkData(), data);

    // In pieces with dbmoretext.
    ASSERT_EQ(dbwritetext(p, const_cast<char*>("docs.body"), pointer, 16, stamp, FALSE, 6, nullptr), SUCCEED);
    // As FreeTDS's own test does: dbsqlok and dbresults, then the pieces.
    dbsqlok(p);
    dbresults(p);
    ASSERT_EQ(dbmoretext(p, 3, reinterpret_cast<const BYTE*>("abc")), SUCCEED);
    ASSERT_EQ(dbmoretext(p, 3, reinterpret_cast<const BYTE*>("def")), SUCCEED);
    ASSERT_EQ(dbsqlok(p), SUCCEED);
    while (dbresults(p) == SUCCEED) {
    }
    EXPECT_EQ(server.engine.lastBulkData(), "abcdef");
    EXPECT_TRUE(RunBatch(p, "rows 1").ok);
}

TEST_F(DbLibFake, BrowseInformationReachesColinfoAndColsource) {
    auto db = connect();
    ASSERT_TRUE(db);
    DBPROCESS* p = db.get();
    ASSERT_TRUE(Send(p, "browse"));
    ASSERT_EQ(dbresults(p), SUCCEED);
    DBCOL col;
    std::memset(&col, 0, sizeof col);
    col.SizeOfStruct = sizeof col;
    ASSERT_EQ(dbcolinfo(p, CI_REGULAR, 2, 0, &col), SUCCEED);
    EXPECT_STREQ(col.Name, "label");
    EXPECT_STREQ(col.TableName, "people");
    EXPECT_TRUE(col.Updatable);
    EXPECT_STREQ(dbcolsource(p, 2), "name");
    std::memset(&col, 0, sizeof col);
    col.SizeOfStruct = sizeof col;
    ASSERT_EQ(dbcolinfo(p, CI_REGULAR, 1, 0, &col), SUCCEED);
    EXPECT_STREQ(col.TableName, "people");
    while (dbnextrow(p) != NO_MORE_ROWS) {
    }
}

TEST_F(DbLibFake, UseChangesTheDatabaseName) {
    auto db = connect();
    ASSERT_TRUE(db);
    ASSERT_TRUE(RunBatch(db.get(), "use other").ok);
    EXPECT_STREQ(dbname(db.get()), "other");
}

TEST_F(DbLibFake, EngineExceptionBecomesAnErrorMessage) {
    auto db = connect();
    ASSERT_TRUE(db);
    ClearMessages();
    EXPECT_FALSE(RunBatch(db.get(), "throw").ok);
    EXPECT_TRUE(HasMessage(5702));
    EXPECT_TRUE(RunBatch(db.get(), "rows 1").ok) << "the connection survives an engine exception";
}

TEST_F(DbLibFake, SeveralConnectionsAtOnce) {
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            auto db = connect();
            if (!db) return;
            const auto r = RunBatch(db.get(), "rows 3000");
            if (r.ok && r.sets.size() == 1 && r.sets[0].rows.size() == 3000) ++good;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(good.load(), 4);
}

TEST_F(DbLibFake, LogoutClosesTheSession) {
    {
        auto db = connect();
        ASSERT_TRUE(db);
    }
    for (int i = 0; i < 100 && server.engine.sessionsClosed.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(server.engine.sessionsClosed.load(), 1);
}

// Raw socket helpers for malformed input.
int RawConnect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True when the server closed the connection (read returns 0) within 5 s.
bool ServerCloses(int fd) {
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char buf[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n == 0) return true;
        if (n < 0) return false;
    }
}

TEST_F(DbLibFake, MalformedInputClosesOnlyThatConnection) {
    auto db = connect();
    ASSERT_TRUE(db);
    const std::vector<std::vector<std::uint8_t>> garbage = {
        {0x12, 0x01, 0x00, 0x0a, 0, 0, 0, 0, 0, 0},            // a TDS 7 pre-login
        {0x02, 0x01, 0x00, 0x04, 0, 0, 0, 0},                  // length shorter than the header
        {0x02, 0x01, 0x00, 0x20, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
         17, 18, 19, 20, 21, 22, 23, 24},                      // a login record far too short
        {0x0f, 0x01, 0x00, 0x0c, 0, 0, 0, 0, 0x21, 0xff, 0xff, 0xff},  // a request before login
    };
    for (const auto& bytes : garbage) {
        const int fd = RawConnect(server.port());
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
        EXPECT_TRUE(ServerCloses(fd)) << "the server should close a connection that sends garbage";
        ::close(fd);
    }
    const auto r = RunBatch(db.get(), "rows 2");
    EXPECT_TRUE(r.ok) << "other connections are unaffected";
}

TEST(DbLibLimits, OversizedBatchIsRefusedAndTheConnectionStays) {
    protocol::ListenerOptions options;
    options.connection.limits.maxRequestBytes = 1000;
    InProcessServer small(options);
    InitDbLib();
    ClearMessages();
    ConnectOptions o;
    o.password = kFakePassword;
    auto db = Connect(small.address(), o);
    ASSERT_TRUE(db);
    EXPECT_FALSE(RunBatch(db.get(), "rows 1\n" + std::string(5000, ' ')).ok);
    EXPECT_TRUE(HasMessage(4016));
    EXPECT_TRUE(RunBatch(db.get(), "rows 1").ok);
}

TEST(DbLibLimits, ConnectionsOverTheLimitAreClosed) {
    protocol::ListenerOptions options;
    options.maxConnections = 1;
    InProcessServer small(options);
    ConnectOptions o;
    o.password = kFakePassword;
    auto first = Connect(small.address(), o);
    ASSERT_TRUE(first);
    auto second = Connect(small.address(), o);
    EXPECT_FALSE(second);
    EXPECT_TRUE(RunBatch(first.get(), "rows 1").ok);
}

}  // namespace
}  // namespace tdslite::testing
