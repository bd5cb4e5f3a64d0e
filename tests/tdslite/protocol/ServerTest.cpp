// The real tdslite program, spawned on a free port in a temporary folder,
// driven through FreeTDS's DB-Library linked directly: login, every type and
// NULL through SQL, multi-statement batches and counts, messages, cancel,
// compute rows, RPC with output parameters and return status, writetext and
// readtext with text pointers, timestamps, transactions and save points
// across two connections, the catalogs, the built-in procedures, a clean
// stop that keeps committed data, and tsql through tools/with-tdslite.
#include "ServerFixture.h"

namespace tdslite::testing {
namespace {

// Runs SQL batches and procedure calls against a live server and checks what a client receives:
// column types, values, row counts, messages and return values. Fixture tests open connections
// with connect(), while the TdsliteProgram tests at the end start and stop processes themselves,
// to look at shutdown, the password file and the wrapper script. A batch goes out whole through
// exec, RunBatch or scalar, or through Send when the test wants to step through dbresults and
// dbnextrow itself. A reply read by hand has to be read to its end or cancelled before the next
// command on that connection. Server messages collect in a shared list, so tests call
// ClearMessages before checking for a particular one.
TEST_F(TdsliteServer, LoginSucceedsWithThePasswordAndFailsWithout) {
    auto db = connect();
    ASSERT_TRUE(db) << "login with the right password failed" << LastMessage();
    EXPECT_STREQ(dbname(db.get()), "master");
    EXPECT_GT(dbspid(db.get()), 0);
    EXPECT_FALSE(connect("wrong password")) << "a wrong password must be refused";
    // The refusal has to come with its reason: 4002 is the server's login failed message, which
    // the message handler records although no usable connection came back.
    EXPECT_TRUE(HasMessage(4002));
}

TEST_F(TdsliteServer, EveryTypeAndNullThroughSql) {
    auto db = connect();
    ASSERT_TRUE(db);
    DBPROCESS* p = db.get();
    // Every column but bt accepts NULL, because bit has no NULL in Sybase. That is why the second
    // row below gives bt a 0 and the NULL check skips column 6.
    exec(p,
         "create table alltypes (c char(10) null, vc varchar(20) null, b binary(4) null, vb varbinary(8) null, "
         "ti tinyint null, bt bit, si smallint null, i int null, r real null, f float null, m money null, "
         "sm smallmoney null, dt datetime null, sdt smalldatetime null, tx text null, im image null)");
    exec(p,
         "insert into alltypes values ('abc', 'hello', 0x01020304, 0xdead00ef, 200, 1, -1234, -123456789, 1.5, "
         "-2.25e10, 12345.6789, -1.2345, '2000-01-01 01:00:00', '2000-01-01 01:01:00', 'some text', 0x00ff)\n"
         "insert into alltypes values (null, null, null, null, null, 0, null, null, null, null, null, null, null, "
         "null, null, null)");
    // The sort puts the filled row (bt = 1) ahead of the NULL row (bt = 0). The checks below
    // depend on that order.
    ASSERT_TRUE(Send(p, "select * from alltypes order by bt desc"));
    ASSERT_EQ(dbresults(p), SUCCEED);
    ASSERT_EQ(dbnumcols(p), 16);
    // DB-Library reports a varchar as SYBCHAR, a varbinary as SYBBINARY and a nullable number by
    // its plain type, so the list holds those and not the declared names. Columns count from 1 and
    // the array from 0, hence c - 1.
    const int expected[] = {SYBCHAR, SYBCHAR, SYBBINARY, SYBBINARY, SYBINT1, SYBBIT, SYBINT2, SYBINT4,
                            SYBREAL, SYBFLT8, SYBMONEY, SYBMONEY4, SYBDATETIME, SYBDATETIME4, SYBTEXT, SYBIMAGE};
    for (int c = 1; c <= 16; ++c) EXPECT_EQ(dbcoltype(p, c), expected[c - 1]) << "column " << dbcolname(p, c);
    ASSERT_EQ(dbnextrow(p), REG_ROW);
    // A nullable char column is variable-length in Sybase: no padding.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dbdata(p, 1)), dbdatlen(p, 1)), "abc");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dbdata(p, 2)), dbdatlen(p, 2)), "hello");
    EXPECT_EQ(0, std::memcmp(dbdata(p, 3), "\x01\x02\x03\x04", 4));
    // The value 0xdead00ef has a zero byte inside. A length of 4 shows that it was carried as
    // counted bytes and did not stop at the zero.
    EXPECT_EQ(dbdatlen(p, 4), 4);
    EXPECT_EQ(*reinterpret_cast<DBTINYINT*>(dbdata(p, 5)), 200);
    EXPECT_EQ(*reinterpret_cast<DBBIT*>(dbdata(p, 6)), 1);
    EXPECT_EQ(*reinterpret_cast<DBSMALLINT*>(dbdata(p, 7)), -1234);
    EXPECT_EQ(*reinterpret_cast<DBINT*>(dbdata(p, 8)), -123456789);
    EXPECT_FLOAT_EQ(*reinterpret_cast<DBREAL*>(dbdata(p, 9)), 1.5f);
    EXPECT_DOUBLE_EQ(*reinterpret_cast<DBFLT8*>(dbdata(p, 10)), -2.25e10);
    EXPECT_EQ(ColumnText(p, 11), "12345.6789");
    // Smallmoney is a 32-bit count of ten-thousandths, so -1.2345 is held as -12345.
    EXPECT_EQ(reinterpret_cast<DBMONEY4*>(dbdata(p, 12))->mny4, -12345);
    const auto* dt = reinterpret_cast<DBDATETIME*>(dbdata(p, 13));
    // Days count from 1 January 1900. A hundred years of 365 days plus the 24 leap days from 1904
    // to 1996 make 36524, as 1900 itself was no leap year.
    EXPECT_EQ(dt->dtdays, 36524);
    // The time part counts 300ths of a second since midnight, so 01:00:00 is 3600 seconds times
    // 300, or 1080000.
    EXPECT_EQ(dt->dttime, 300 * 3600);
    const auto* sdt = reinterpret_cast<DBDATETIME4*>(dbdata(p, 14));
    EXPECT_EQ(sdt->days, 36524);
    // The smaller type counts whole minutes since midnight: 01:01 is 60 + 1.
    EXPECT_EQ(sdt->minutes, 61);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dbdata(p, 15)), dbdatlen(p, 15)), "some text");
    EXPECT_NE(dbtxptr(p, 15), nullptr) << "a text column carries a text pointer";
    EXPECT_EQ(dbdatlen(p, 16), 2);
    ASSERT_EQ(dbnextrow(p), REG_ROW);
    // A data length of 0 is how DB-Library shows NULL. It cannot be confused with an empty string,
    // because the server sends that as one blank.
    for (int c = 1; c <= 16; ++c) {
        if (c == 6) continue;  // bit is never NULL
        EXPECT_EQ(dbdatlen(p, c), 0) << "column " << dbcolname(p, c) << " should be NULL";
    }
    // Reading on to NO_MORE_ROWS and NO_MORE_RESULTS proves that nothing follows the two rows, and
    // leaves the connection ready for another command.
    EXPECT_EQ(dbnextrow(p), NO_MORE_ROWS);
    EXPECT_EQ(dbresults(p), NO_MORE_RESULTS);
}

// Length 0 means NULL on the wire, so '' has to become a single blank to stay distinct from it.
// The char(5) column is declared not null and therefore comes back at full width, 'ab' plus three
// blanks, unlike the nullable char column in the test above.
TEST_F(TdsliteServer, EmptyVarcharComesBackAsOneBlankAndCharIsPadded) {
    auto db = connect();
    ASSERT_TRUE(db);
    exec(db.get(), "create table empties (v varchar(10) null, c char(5) not null)\n"
                   "insert into empties values ('', 'ab')");
    const auto r = exec(db.get(), "select v, c from empties");
    ASSERT_EQ(r.sets.size(), 1u);
    ASSERT_EQ(r.sets[0].rows.size(), 1u);
    EXPECT_EQ(r.sets[0].rows[0][0], " ");
    EXPECT_EQ(r.sets[0].rows[0][1], "ab   ");
}

TEST_F(TdsliteServer, MultiStatementBatchReportsEachCount) {
    auto db = connect();
    ASSERT_TRUE(db);
    const auto r = exec(db.get(),
                        "create table counts (id int, v int)\n"
                        "insert into counts values (1, 10)\n"
                        "insert into counts values (2, 20)\n"
                        "insert into counts values (3, 30)\n"
                        "update counts set v = v + 1 where id >= 2\n"
                        "select id, v from counts order by id\n"
                        "delete from counts where id = 1");
    std::vector<DBINT> counts;
    for (const auto& s : r.sets) counts.push_back(s.count);
    // One entry per statement, in order: create table has no count and gives -1, each insert gives
    // 1, the update touches ids 2 and 3, the select returns 3 rows and the delete removes one.
    const std::vector<DBINT> expected = {-1, 1, 1, 1, 2, 3, 1};
    EXPECT_EQ(counts, expected);
    ASSERT_EQ(r.sets.size(), 7u);
    ASSERT_EQ(r.sets[5].rows.size(), 3u);
    // Set 5 is the select, counted from 0. Its last row is id 3, whose v went from 30 to 31 in the
    // update before it, so the statements ran in the order written.
    EXPECT_EQ(r.sets[5].rows[2][1], "31");
}

TEST_F(TdsliteServer, PrintRaiserrorAndErrorsReachTheMessageHandler) {
    auto db = connect();
    ASSERT_TRUE(db);
    exec(db.get(), "print 'hello from the server'");
    bool printed = false;
    // The flag is kept with |= because other messages may sit in the list before or after the
    // printed one. Severity 0 sets a print apart from an error.
    for (const auto& m : Messages()) printed |= m.text == "hello from the server" && m.severity == 0;
    EXPECT_TRUE(printed) << "print should arrive as an informational message" << LastMessage();
    // Without the clearing, a message left by an earlier batch could satisfy the next check.
    ClearMessages();
    EXPECT_FALSE(RunBatch(db.get(), "raiserror 50001 'it broke'").ok);
    EXPECT_TRUE(HasMessage(50001)) << LastMessage();
    ClearMessages();
    EXPECT_FALSE(RunBatch(db.get(), "select * from no_such_table").ok);
    // 208 is the number for an object name that does not exist.
    EXPECT_TRUE(HasMessage(208)) << LastMessage();
    EXPECT_EQ(scalar(db.get(), "select 1 + 1"), "2") << "the connection stays usable after errors";
}

TEST_F(TdsliteServer, CancelInTheMiddleAndAfterTheEnd) {
    auto db = connect();
    ASSERT_TRUE(db);
    DBPROCESS* p = db.get();
    std::string fill = "create table nums (n int)\n";
    for (int i = 0; i < 100; ++i) fill += "insert into nums values (" + std::to_string(i) + ")\n";
    exec(p, fill);
    ASSERT_TRUE(Send(p, "select a.n, b.n from nums a, nums b, nums c"));  // a million rows
    ASSERT_EQ(dbresults(p), SUCCEED);
    // Only ten of the million rows are read, so the cancel arrives while the server still has most
    // of the result to deliver.
    for (int i = 0; i < 10; ++i) ASSERT_EQ(dbnextrow(p), REG_ROW);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(dbcancel(p), SUCCEED);
    // The limit covers the cancel alone. It fails if the cancel has to wait while a very long
    // result is produced and read away.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // A right answer here shows that no rows of the cancelled select are left over to be mistaken
    // for the next reply.
    EXPECT_EQ(scalar(p, "select count(*) from nums"), "100");

    ASSERT_TRUE(Send(p, "select n from nums where n < 3"));
    ASSERT_EQ(dbresults(p), SUCCEED);
    // Now the rows are read to the end before the cancel, which then has nothing left to stop. It
    // must still succeed and leave the connection in step for the next query.
    while (dbnextrow(p) != NO_MORE_ROWS) {
    }
    EXPECT_EQ(dbcancel(p), SUCCEED);
    EXPECT_EQ(scalar(p, "select max(n) from nums"), "99");
}

TEST_F(TdsliteServer, ComputeRows) {
    auto db = connect();
    ASSERT_TRUE(db);
    DBPROCESS* p = db.get();
    exec(p, "create table cmp (g varchar(5), x int)\n"
            "insert into cmp values ('a', 1)\ninsert into cmp values ('a', 2)\ninsert into cmp values ('b', 5)");
    // Compute by needs the rows ordered by the same column, since a sum is emitted each time g
    // changes.
    ASSERT_TRUE(Send(p, "select g, x from cmp order by g compute sum(x) by g"));
    ASSERT_EQ(dbresults(p), SUCCEED);
    std::vector<std::string> seen;
    STATUS s;
    // dbnextrow returns REG_ROW for an ordinary row and the compute id for a compute row. That id
    // is what dbadata needs to find the value, so s is kept and passed on.
    while ((s = dbnextrow(p)) != NO_MORE_ROWS) {
        ASSERT_NE(s, FAIL);
        if (s == REG_ROW)
            seen.push_back(ColumnText(p, 1) + "=" + ColumnText(p, 2));
        else
            seen.push_back("sum " + std::to_string(*reinterpret_cast<DBINT*>(dbadata(p, s, 1))));
    }
    // The order matters as much as the sums: 1 + 2 = 3 comes directly after the last 'a' row and
    // before the first 'b' row.
    const std::vector<std::string> expected = {"a=1", "a=2", "sum 3", "b=5", "sum 5"};
    EXPECT_EQ(seen, expected) << LastMessage();
    // The remaining results are read away so that the next Send finds the connection idle.
    while (dbresults(p) == SUCCEED) {
    }

    // Without by there is one group, the whole result, so a single compute row with the count of 3
    // is expected after the three rows.
    ASSERT_TRUE(Send(p, "select x from cmp compute count(x)"));
    ASSERT_EQ(dbresults(p), SUCCEED);
    EXPECT_EQ(dbnumcompute(p), 1);
    EXPECT_EQ(dbaltop(p, 1, 1), SYBAOPCNT);
    int computeRows = 0;
    DBINT count = 0;
    while ((s = dbnextrow(p)) != NO_MORE_ROWS) {
        if (s != REG_ROW) {
            ++computeRows;
            count = *reinterpret_cast<DBINT*>(dbadata(p, s, 1));
        }
    }
    EXPECT_EQ(computeRows, 1);
    EXPECT_EQ(count, 3);
    while (dbresults(p) == SUCCEED) {
    }
}

TEST_F(TdsliteServer, RpcWithOutputParametersAndReturnStatus) {
    auto db = connect();
    ASSERT_TRUE(db);
    DBPROCESS* p = db.get();
    // Both parameters are read and written, so each result depends on the value sent: 21 becomes
    // 42 and 'hey' becomes 'hey!'. The return value 5 travels separately from them.
    exec(p, "create procedure double_it @n int output, @s varchar(20) output as\n"
            "begin\n  select @n = @n * 2\n  select @s = @s + '!'\n  return 5\nend");
    ASSERT_EQ(dbrpcinit(p, const_cast<char*>("double_it"), 0), SUCCEED);
    DBINT n = 21;
    // DBRPCRETURN asks for the parameter back. Both lengths are -1 because an int has a fixed
    // size. The library keeps the address passed in, so n and s have to live until dbrpcsend.
    ASSERT_EQ(dbrpcparam(p, const_cast<char*>("@n"), DBRPCRETURN, SYBINT4, -1, -1, reinterpret_cast<BYTE*>(&n)),
              SUCCEED);
    char s[] = "hey";
    // 20 is the most the returned value may hold and 3 is the length sent, without the closing
    // zero of the C string. The limit leaves room for the added '!'.
    ASSERT_EQ(dbrpcparam(p, const_cast<char*>("@s"), DBRPCRETURN, SYBVARCHAR, 20, 3, reinterpret_cast<BYTE*>(s)),
              SUCCEED);
    ASSERT_EQ(dbrpcsend(p), SUCCEED);
    ASSERT_EQ(dbsqlok(p), SUCCEED) << LastMessage();
    // Return status and output parameters follow the result sets on the wire, so they can be asked
    // for once every row and result has been read.
    while (dbresults(p) == SUCCEED)
        while (dbnextrow(p) != NO_MORE_ROWS) {
        }
    ASSERT_TRUE(dbhasretstat(p)) << LastMessage();
    EXPECT_EQ(dbretstatus(p), 5);
    ASSERT_EQ(dbnumrets(p), 2);
    EXPECT_STREQ(dbretname(p, 1), "@n");
    EXPECT_EQ(*reinterpret_cast<DBINT*>(dbretdata(p, 1)), 42);
    // The returned bytes carry a length and no promised closing zero, so the string is built from
    // dbretlen.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dbretdata(p, 2)), dbretlen(p, 2)), "hey!");
}

// Exact numbers travel as NUMN and MONEY: every digit arrives, both ways.
TEST_F(TdsliteServer, NumericAndMoneyKeepEveryDigitOnTheWire) {
    auto db = connect();
    ASSERT_TRUE(db);
    DBPROCESS* p = db.get();
    // 922337203685477.5807 is the largest money value, and the numeric fills all 18 digits. A
    // detour through a double, which keeps about 15 to 17 digits, would change both.
    ASSERT_EQ(dbcmd(p, "select convert(numeric(18,4), 12345678901234.5678), convert(money, 922337203685477.5807), "
                       "convert(decimal(5,2), -1.5), convert(numeric(10,0), null)"), SUCCEED);
    ASSERT_EQ(dbsqlexec(p), SUCCEED) << LastMessage();
    ASSERT_EQ(dbresults(p), SUCCEED);
    EXPECT_EQ(dbcoltype(p, 1), SYBNUMERIC);
    EXPECT_EQ(dbcoltype(p, 3), SYBDECIMAL);
    DBTYPEINFO* info = dbcoltypeinfo(p, 1);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->precision, 18);
    EXPECT_EQ(info->scale, 4);
    ASSERT_EQ(dbnextrow(p), REG_ROW);
    EXPECT_EQ(ColumnText(p, 1), "12345678901234.5678");
    DBMONEY money{};
    // Converting money to money copies the value into a local struct, so its two halves can be
    // read without relying on how the row buffer is laid out.
    ASSERT_GT(dbconvert(p, SYBMONEY, dbdata(p, 2), dbdatlen(p, 2), SYBMONEY, reinterpret_cast<BYTE*>(&money), -1), 0);
    // Money is a 64-bit count of ten-thousandths in a signed high half and an unsigned low half.
    // Put together, the halves must give 2^63 - 1, the largest such count.
    EXPECT_EQ((static_cast<std::int64_t>(money.mnyhigh) << 32) | money.mnylow, 9223372036854775807LL);
    EXPECT_EQ(ColumnText(p, 3), "-1.50");
    EXPECT_EQ(ColumnText(p, 4), "NULL");
    while (dbnextrow(p) != NO_MORE_ROWS) {
    }
    while (dbresults(p) != NO_MORE_RESULTS) {
    }

    exec(p, "create procedure scale_it @n numeric(12,3) output, @d decimal(20,2) as\n"
            "select @n = @n * @d return");
    DBNUMERIC n{}, d{};
    char nText[] = "-1234.125", dText[] = "2.00";
    // The shapes repeat the declared types of the procedure's parameters. dbconvert_ps needs them
    // because the text alone does not settle precision and scale.
    DBTYPEINFO nShape{12, 3}, dShape{20, 2};
    ASSERT_GT(dbconvert_ps(p, SYBCHAR, reinterpret_cast<BYTE*>(nText), -1, SYBNUMERIC, reinterpret_cast<BYTE*>(&n), -1,
                           &nShape), 0);
    ASSERT_GT(dbconvert_ps(p, SYBCHAR, reinterpret_cast<BYTE*>(dText), -1, SYBDECIMAL, reinterpret_cast<BYTE*>(&d), -1,
                           &dShape), 0);
    ASSERT_EQ(dbrpcinit(p, const_cast<char*>("scale_it"), 0), SUCCEED);
    ASSERT_EQ(dbrpcparam(p, const_cast<char*>("@n"), DBRPCRETURN, SYBNUMERIC, -1, sizeof n, reinterpret_cast<BYTE*>(&n)), SUCCEED);
    // The status 0 makes @d input only, which is why a single returned value is expected below.
    ASSERT_EQ(dbrpcparam(p, const_cast<char*>("@d"), 0, SYBDECIMAL, -1, sizeof d, reinterpret_cast<BYTE*>(&d)), SUCCEED);
    ASSERT_EQ(dbrpcsend(p), SUCCEED);
    ASSERT_EQ(dbsqlok(p), SUCCEED) << LastMessage();
    while (dbresults(p) == SUCCEED)
        while (dbnextrow(p) != NO_MORE_ROWS) {
        }
    EXPECT_FALSE(HasMessage(4016)) << LastMessage();
    ASSERT_EQ(dbnumrets(p), 1) << LastMessage();
    char out[64] = {};
    ASSERT_GT(dbconvert(p, dbrettype(p, 1), dbretdata(p, 1), dbretlen(p, 1), SYBCHAR, reinterpret_cast<BYTE*>(out), -1), 0);
    // -1234.125 times 2.00 is -2468.25, and the scale 3 of @n adds the closing zero.
    EXPECT_STREQ(out, "-2468.250");
}

TEST_F(TdsliteServer, DivideByZeroAndOverflowReachTheMessageHandler) {
    auto db = connect();
    ASSERT_TRUE(db);
    struct Case {
        const char* sql;
        int number;
    };
    // The values sit one step past a limit: 2147483647 is the largest int and 214748.3647 the
    // largest smallmoney. The last case fails in parsing and not in running.
    for (const Case& c : {Case{"select 1/0", 3607}, Case{"select 2147483647 + 1", 3606},
                          Case{"select convert(smallmoney, 214748.3648)", 247}, Case{"select * from where", 156}}) {
        SCOPED_TRACE(c.sql);
        ClearMessages();
        EXPECT_FALSE(RunBatch(db.get(), c.sql).ok);
        const auto m = Messages();
        ASSERT_FALSE(m.empty());
        // The last message is the one compared, so an earlier message from the same batch does not
        // disturb the check.
        EXPECT_EQ(m.back().number, c.number);
        // The syntax error 156 has severity 15, and the three errors raised while running have 16.
        EXPECT_EQ(m.back().severity, c.number == 156 ? 15 : 16);
    }
}

TEST_F(TdsliteServer, WritetextAndReadtextWithTextPointers) {
    auto db = connect();
    ASSERT_TRUE(db);
    DBPROCESS* p = db.get();
    exec(p, "create table docs (id int, body text null)\ninsert into docs values (1, 'first version')");
    ASSERT_TRUE(Send(p, "select body from docs where id = 1"));
    ASSERT_EQ(dbresults(p), SUCCEED);
    ASSERT_EQ(dbnextrow(p), REG_ROW);
    ASSERT_NE(dbtxptr(p, 1), nullptr);
    // Pointer and timestamp are copied out because dbtxptr and dbtxtimestamp point into the
    // current row's data, which does not outlast the reads below.
    DBBINARY pointer[16], stamp[8];
    std::memcpy(pointer, dbtxptr(p, 1), 16);
    std::memcpy(stamp, dbtxtimestamp(p, 1), 8);
    // dbwritetext is a command of its own, so the select has to be read to its end first.
    while (dbnextrow(p) != NO_MORE_ROWS) {
    }
    while (dbresults(p) == SUCCEED) {
    }
    // Six characters replace six, so the length stays 3000. The different start and the long tail
    // let the checks below tell the new value from the old one and a whole write from a partial
    // one.
    std::string text(3000, 'w');
    text.replace(0, 6, "second");
    ASSERT_EQ(dbwritetext(p, const_cast<char*>("docs.body"), pointer, 16, stamp, TRUE,
                          static_cast<DBINT>(text.size()), reinterpret_cast<BYTE*>(text.data())),
              SUCCEED)
        << LastMessage();
    while (dbresults(p) == SUCCEED) {
    }
    EXPECT_EQ(scalar(p, "select datalength(body) from docs where id = 1"), "3000");
    EXPECT_EQ(scalar(p, "select substring(body, 1, 6) from docs where id = 1"), "second");

    // readtext with the pointer: 6 bytes from offset 0.
    std::string hex;
    // Two hex digits and the closing zero that snprintf writes.
    char digit[3];
    for (auto b : pointer) {
        std::snprintf(digit, sizeof digit, "%02x", b);
        hex += digit;
    }
    EXPECT_EQ(scalar(p, "readtext docs.body 0x" + hex + " 0 6"), "second");

    // set textsize limits what a select returns.
    exec(p, "set textsize 10");
    // Ten bytes of the stored value are the six of 'second' and four of the 'w' filling.
    EXPECT_EQ(scalar(p, "select body from docs where id = 1"), "secondwwww");
    exec(p, "set textsize 0");
}

TEST_F(TdsliteServer, TimestampChangesOnUpdate) {
    auto db = connect();
    ASSERT_TRUE(db);
    DBPROCESS* p = db.get();
    // The third column is declared by its type alone and takes the name timestamp. The insert
    // names just id and v, since the server fills in the timestamp.
    exec(p, "create table stamped (id int, v int, timestamp)\ninsert into stamped (id, v) values (1, 1)");
    const std::string before = scalar(p, "select timestamp from stamped where id = 1");
    exec(p, "update stamped set v = 2 where id = 1");
    const std::string after = scalar(p, "select timestamp from stamped where id = 1");
    EXPECT_NE(before, after) << "an update must change the row's timestamp";
    // A binary value comes back from scalar as hex digits, two for each byte and with no 0x in
    // front, so 8 bytes give 16 characters.
    EXPECT_EQ(after.size(), 16u) << "8 bytes";
    // scalar hands back just the text, so the query is sent again by hand to look at the column's
    // description.
    ASSERT_TRUE(Send(p, "select timestamp from stamped"));
    ASSERT_EQ(dbresults(p), SUCCEED);
    EXPECT_EQ(dbcolutype(p, 1), 80) << "a timestamp column has user type 80";
    while (dbnextrow(p) != NO_MORE_ROWS) {
    }
}

TEST_F(TdsliteServer, TransactionsAndSavePointsAcrossTwoConnections) {
    auto one = connect();
    auto two = connect();
    ASSERT_TRUE(one && two);
    exec(one.get(), "create table tx (id int)");
    // Rolling back to sp1 undoes the insert of 2 but keeps the transaction open, so the commit
    // still stores 1. The other connection then counts one row.
    exec(one.get(), "begin transaction QX_Tran\ninsert into tx values (1)\nsave transaction sp1\n"
                    "insert into tx values (2)\nrollback transaction sp1\ncommit transaction QX_Tran");
    EXPECT_EQ(scalar(two.get(), "select count(*) from tx"), "1") << "the other connection sees the commit";
    exec(one.get(), "begin transaction\ninsert into tx values (3)\nrollback transaction");
    EXPECT_EQ(scalar(two.get(), "select count(*) from tx"), "1") << "a rollback leaves nothing behind";
    // Neither the save point nor the two finished transactions may leave a nesting level behind.
    EXPECT_EQ(scalar(one.get(), "select @@trancount"), "0");
}

TEST_F(TdsliteServer, Catalogs) {
    auto db = connect();
    ASSERT_TRUE(db);
    DBPROCESS* p = db.get();
    exec(p, "create table cat_t (id int not null, name varchar(30) null)\ncreate unique index cat_ix on cat_t (id)");
    EXPECT_EQ(scalar(p, "select count(*) from sysobjects where name = 'cat_t' and type = 'U'"), "1");
    // The join over usertype turns the stored type number into its name, and ordering by colid
    // gives the columns as declared, so row 0 is id and row 1 is name.
    const auto cols = exec(p, "select c.name, t.name from syscolumns c, systypes t "
                              "where c.id = object_id('cat_t') and c.usertype = t.usertype order by c.colid");
    ASSERT_FALSE(cols.sets.empty());
    ASSERT_EQ(cols.sets.back().rows.size(), 2u) << LastMessage();
    EXPECT_EQ(cols.sets.back().rows[0][0], "id");
    EXPECT_EQ(cols.sets.back().rows[0][1], "int");
    EXPECT_EQ(cols.sets.back().rows[1][1], "varchar");
    EXPECT_EQ(scalar(p, "select count(*) from sysdatabases where name = 'master'"), "1");
    EXPECT_EQ(scalar(p, "select count(*) from sysindexes where id = object_id('cat_t') and name = 'cat_ix'"), "1");
}

TEST_F(TdsliteServer, BuiltInProcedures) {
    auto db = connect();
    ASSERT_TRUE(db);
    DBPROCESS* p = db.get();
    exec(p, "create table keyed (a int not null, b int not null, c int null)\n"
            "create unique index keyed_ix on keyed (a, b)");
    const std::string keys = scalar(p, "sp_Get1IndexQX keyed");
    // The index covers a and b but not c. The check looks for the two names anywhere in the
    // returned text and does not fix how they are separated.
    EXPECT_NE(keys.find('a'), std::string::npos) << keys;
    EXPECT_NE(keys.find('b'), std::string::npos) << keys;
    const auto who = exec(p, "sp_who");
    EXPECT_FALSE(who.sets.empty());
    const auto help = exec(p, "sp_help keyed");
    EXPECT_FALSE(help.sets.empty());
    // Built-ins by RPC as well.
    ASSERT_EQ(dbrpcinit(p, const_cast<char*>("sp_who"), 0), SUCCEED);
    ASSERT_EQ(dbrpcsend(p), SUCCEED);
    ASSERT_EQ(dbsqlok(p), SUCCEED);
    int rows = 0;
    while (dbresults(p) == SUCCEED)
        while (dbnextrow(p) != NO_MORE_ROWS) ++rows;
    // The calling connection is itself a session, so sp_who has at least one row to show.
    EXPECT_GE(rows, 1);
}

// The connection starts in master, so this checks that the statement is accepted and that both
// sides agree afterwards: dbname is what the client library was told, db_name() what the server
// itself holds.
TEST_F(TdsliteServer, UseChangesTheDatabase) {
    auto db = connect();
    ASSERT_TRUE(db);
    exec(db.get(), "use master");
    EXPECT_STREQ(dbname(db.get()), "master");
    EXPECT_EQ(scalar(db.get(), "select db_name()"), "master");
}

// No fixture here, so the test prepares DB-Library and a folder itself. The inner blocks matter:
// the first server and its connections are gone before the second server opens the same data
// folder.
TEST(TdsliteProgram, StopsCleanlyAndKeepsCommittedData) {
    InitDbLib();
    const fs::path dir = FreshDir("durable");
    {
        ServerProcess server(dir / "data");
        ASSERT_TRUE(server.started());
        auto db = ConnectTo(server);
        ASSERT_TRUE(db);
        EXPECT_TRUE(RunBatch(db.get(), "create table kept (id int)\ninsert into kept values (7)").ok);
        auto open = ConnectTo(server);  // a connection still open at the stop
        ASSERT_TRUE(open);
        // This transaction is left open on purpose. Its row 8 must be missing after the restart,
        // while the committed 7 must be there.
        EXPECT_TRUE(RunBatch(open.get(), "begin transaction\ninsert into kept values (8)").ok);
        EXPECT_EQ(server.stop(), 0) << "SIGTERM should stop tdslite with status 0";
    }
    {
        ServerProcess server(dir / "data");
        ASSERT_TRUE(server.started());
        auto db = ConnectTo(server);
        ASSERT_TRUE(db);
        const auto r = RunBatch(db.get(), "select id from kept order by id");
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.sets.size(), 1u);
        ASSERT_EQ(r.sets[0].rows.size(), 1u) << "committed data kept, the open transaction rolled back";
        EXPECT_EQ(r.sets[0].rows[0][0], "7");
    }
    fs::remove_all(dir);
}

TEST(TdsliteProgram, GeneratesAPrivatePasswordFileWithoutOne) {
    const fs::path dir = FreshDir("nopw");
    // The server is started by hand with a data folder and no password setting, so it has to make
    // a password itself.
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::execl(TDSLITE_BINARY, TDSLITE_BINARY, "--data", (dir / "data").c_str(), static_cast<char*>(nullptr));
        // Reached when execl fails. Leaving through _Exit keeps the child from carrying on as a
        // second copy of the test program.
        std::_Exit(127);
    }
    const fs::path pwFile = dir / "data" / ".tdslite-password";
    // Looks up to 100 times with 50 ms between, about five seconds in all, and goes on as soon as
    // the file appears.
    for (int i = 0; i < 100 && !fs::exists(pwFile); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(pid, SIGTERM);
    // The process is stopped and waited for before any ASSERT, so a failed check cannot leave it
    // running.
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(fs::exists(pwFile));
    // The mask keeps the group and other bits, and one of them set is a failure: mode 0600 passes,
    // 0640 does not.
    EXPECT_EQ(fs::status(pwFile).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none)
        << "the password file must be private";
    std::string password;
    std::getline(std::ifstream(pwFile), password);
    EXPECT_GE(password.size(), 16u);
    fs::remove_all(dir);
}

TEST(TdsliteProgram, TsqlThroughWithTdslite) {
    if (::system("command -v tsql >/dev/null 2>&1") != 0) GTEST_SKIP() << "tsql (freetds-bin) is not installed";
    // The binary's folder lies directly in the build folder, so going up twice from the binary
    // gives the path that KIVO_BUILD expects.
    const fs::path binDir = fs::path(TDSLITE_BINARY).parent_path();
    // The single quotes around the sh -c text keep the outer shell from expanding the KIVO_
    // variables, so the inner shell does it with the values the script has set. Error output is
    // joined in, so a failure shows its cause in the test log.
    const std::string command = "KIVO_BUILD='" + binDir.parent_path().string() + "' '" TDSLITE_WITH_SCRIPT
                                "' -- sh -c 'printf \"select 40 + 2\\ngo\\nexit\\n\" | "
                                "tsql -S \"$KIVO_SERVER\" -U \"$KIVO_USER\" -P \"$KIVO_PASSWORD\"' 2>&1";
    std::FILE* out = ::popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buf[512];
    while (std::fgets(buf, sizeof buf, out)) text += buf;
    const int status = ::pclose(out);
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    // The query text holds 40 + 2 and not 42, so an echo of the input would not pass for the
    // result.
    EXPECT_NE(text.find("42"), std::string::npos) << "tsql should print the result:\n" << text;
}

}  // namespace
}  // namespace tdslite::testing
