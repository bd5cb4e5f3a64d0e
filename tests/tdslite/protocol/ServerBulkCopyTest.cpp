// Bulk copy into tdslite through DB-Library's bcp_init, bcp_bind,
// bcp_sendrow, bcp_batch and bcp_done: every kind of column (fixed, bits,
// variable with long values, NULLs, text and image, char and varchar longer
// than 255 bytes) lands in the table; a failing batch leaves nothing behind;
// set fmtonly on describes without rows.
#include "ServerFixture.h"

namespace tdslite::testing {
namespace {

// Runs DB-Library's bulk copy against a live server and reads the result back with ordinary
// selects. A test creates its table, calls bcp_init, binds program variables to columns, changes
// those variables before each bcp_sendrow and ends with bcp_done, which reports the rows of the
// last batch. Since bcp_bind keeps addresses and not values, the bound variables must stay in
// place until the last row is sent. The server's messages are collected beside the return codes,
// so tests clear them before a step whose error they check.
class TdsliteBulkCopy : public TdsliteServer {
protected:
    static DbProcess connectForBulk() {
        ConnectOptions o;
        o.password = kPassword;
        // DB-Library allows bulk copy only on a connection whose login asked for it, so this has
        // to be set before connecting and cannot be added later.
        o.bulkCopy = true;
        return Connect(server_->address(), o);
    }
};

// One row to copy, every value as text; nullptr is NULL.
struct BulkRow {
    // The fields follow the order of the table's columns, because rows are initialised by position
    // and the column number is used to find the value.
    const char* id;
    const char* small;
    const char* flag;
    const char* flag2;
    const char* code;
    const char* name;
    const char* ratio;
    const char* price;
    const char* born;
    const char* note;
    const char* pic;   // hex digits
    const char* amount;
    const char* units;
};

// Longer than 256 bytes with what follows it: the row's offset table needs its high bytes.
const std::string kLongName(255, 'x');

TEST_F(TdsliteBulkCopy, RowsOfEveryColumnKindLandInTheTable) {
    auto db = connectForBulk();
    ASSERT_TRUE(db) << LastMessage();
    DBPROCESS* p = db.get();
    // The table already holds a row before the copy. It gives bcp_init something it must not
    // receive while it asks for the columns, and the final select leaves it out with id > 0.
    exec(p, "create table bulk_all (id int not null, small smallint null, flag bit not null, flag2 bit not null, "
            "code char(5) not null, name varchar(255) null, ratio float null, price money not null, "
            "born datetime null, note text null, pic image null, amount numeric(10,2) null, units decimal(5,0) not null)\n"
            "insert into bulk_all values (0, 0, 0, 0, 'pre', 'already there', 0, 0, null, null, null, null, 0)");

    const BulkRow rows[] = {
        {"1", "7", "1", "0", "ab", kLongName.c_str(), "1.5", "12.34", "2001-02-03 04:05:06", "hello text", "0102",
         "123.45", "7"},
        {"2", nullptr, "0", "1", "cdefg", nullptr, nullptr, "0", nullptr, nullptr, nullptr, nullptr, "0"},
        {"3", "-5", "1", "1", "z", "short", "-2.25", "-1.5", "1999-12-31 23:59:59", nullptr, "ff", "-0.5", "-99999"},
    };
    ASSERT_EQ(bcp_init(p, "bulk_all", nullptr, nullptr, DB_IN), SUCCEED) << "bcp_init must not hang on rows";
    // Columns 1 to 10 and 12, 13 bound as text; the image (11) as binary.
    constexpr int kTextColumns = 10;
    char buffers[kTextColumns + 2][512];
    // The twelve text buffers skip column 11: indexes 0 to 9 bind columns 1 to 10, and indexes 10
    // and 11 bind columns 12 and 13.
    for (int c = 0; c < kTextColumns + 2; ++c) {
        // The length -1 leaves the end of the data to the terminator, an empty C string of length
        // 1, which is the zero byte that snprintf writes.
        ASSERT_EQ(bcp_bind(p, reinterpret_cast<BYTE*>(buffers[c]), 0, -1, reinterpret_cast<BYTE*>(const_cast<char*>("")),
                           1, SYBCHAR, c < kTextColumns ? c + 1 : c + 2),
                  SUCCEED);
    }
    BYTE picture[4];
    // Binary data may contain zero bytes, so there is no terminator and bcp_collen gives the
    // length for each row.
    ASSERT_EQ(bcp_bind(p, picture, 0, 0, nullptr, 0, SYBBINARY, 11), SUCCEED);
    int sentBeforeBatch = 0;
    for (const BulkRow& r : rows) {
        // The nullptr at index 10 keeps the image's place, so that an index here is the column
        // number less 1. The text loop never reaches it: c = 10 takes values[11], the amount for
        // column 12.
        const char* values[] = {r.id,    r.small, r.flag, r.flag2, r.code,  r.name,
                                r.ratio, r.price, r.born, r.note,  nullptr, r.amount, r.units};
        for (int c = 0; c < kTextColumns + 2; ++c) {
            const int column = c < kTextColumns ? c + 1 : c + 2;
            const char* value = values[c < kTextColumns ? c : c + 1];
            if (value) {
                std::snprintf(buffers[c], sizeof buffers[c], "%s", value);
                // The length set for a column stays for later rows. Without going back to -1, row
                // 3's name "short" would still have the 0 set for row 2 and arrive as NULL.
                ASSERT_EQ(bcp_collen(p, -1, column), SUCCEED);
            } else {
                // A length of 0 sends NULL; the buffer keeps the previous row's text, which is not
                // read.
                ASSERT_EQ(bcp_collen(p, 0, column), SUCCEED);
            }
        }
        const std::string hex = r.pic ? r.pic : "";
        // Each pair of digits is one byte, so "0102" gives 1 and 2. The buffer holds four bytes,
        // which limits pic to eight digits.
        for (std::size_t i = 0; i < hex.size() / 2; ++i) picture[i] = static_cast<BYTE>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
        ASSERT_EQ(bcp_collen(p, static_cast<DBINT>(hex.size() / 2), 11), SUCCEED);
        ASSERT_EQ(bcp_sendrow(p), SUCCEED) << LastMessage();
        // The counter is not reset, so bcp_batch runs once, after row 2. Row 3 is left for
        // bcp_done, and the two return values show that each counts its own batch only.
        if (++sentBeforeBatch == 2) {
            EXPECT_EQ(bcp_batch(p), 2) << "the first batch holds two rows" << LastMessage();
        }
    }
    EXPECT_EQ(bcp_done(p), 1) << "the last batch holds one row" << LastMessage();

    // The conversions make the text independent of how the client prints a type: a ratio of 1.5 is
    // compared as 150, and the date in the fixed styles 112 and 108.
    const auto r = exec(p, "select id, small, flag, flag2, code, name, convert(int, ratio * 100), "
                           "convert(int, price * 100), convert(char(8), born, 112) + ' ' + convert(char(8), born, 108), "
                           "note, pic, convert(varchar(12), amount), convert(varchar(8), units) from bulk_all "
                           "where id > 0 order by id");
    ASSERT_EQ(r.sets.size(), 1u);
    // The char(5) code comes back filled with blanks, and -0.5 gains the second decimal of
    // numeric(10,2).
    const std::vector<std::vector<std::string>> expected = {
        {"1", "7", "1", "0", "ab   ", kLongName, "150", "1234", "20010203 04:05:06", "hello text", "0102", "123.45", "7"},
        {"2", "NULL", "0", "1", "cdefg", "NULL", "NULL", "0", "NULL", "NULL", "NULL", "NULL", "0"},
        {"3", "-5", "1", "1", "z    ", "short", "-225", "-150", "19991231 23:59:59", "NULL", "ff", "-0.50", "-99999"},
    };
    EXPECT_EQ(r.sets[0].rows, expected);
}

TEST_F(TdsliteBulkCopy, ColumnsLongerThan255BytesArriveWhole) {
    auto db = connectForBulk();
    ASSERT_TRUE(db) << LastMessage();
    DBPROCESS* p = db.get();
    exec(p, "create table bulk_long (id int not null, fixed char(300) not null, v varchar(600) null)");
    ASSERT_EQ(bcp_init(p, "bulk_long", nullptr, nullptr, DB_IN), SUCCEED);
    DBINT id = 1;
    // Both values exceed what a one-byte length can express: 280 and 503 bytes. The strings must
    // not be changed after binding, since their data pointers are handed over.
    const std::string fixed(280, 'f'), v = std::string(500, 'v') + "end";
    ASSERT_EQ(bcp_bind(p, reinterpret_cast<BYTE*>(&id), 0, -1, nullptr, 0, SYBINT4, 1), SUCCEED);
    // The length is given outright, so no terminator is searched for.
    ASSERT_EQ(bcp_bind(p, reinterpret_cast<BYTE*>(const_cast<char*>(fixed.data())), 0, static_cast<DBINT>(fixed.size()),
                       nullptr, 0, SYBCHAR, 2),
              SUCCEED);
    ASSERT_EQ(bcp_bind(p, reinterpret_cast<BYTE*>(const_cast<char*>(v.data())), 0, static_cast<DBINT>(v.size()), nullptr,
                       0, SYBCHAR, 3),
              SUCCEED);
    ASSERT_EQ(bcp_sendrow(p), SUCCEED) << LastMessage();
    EXPECT_EQ(bcp_done(p), 1) << LastMessage();
    const auto r = exec(p, "select fixed, v from bulk_long");
    ASSERT_EQ(r.sets.size(), 1u);
    // The 280 characters are filled up to the declared 300, hence the 20 blanks; the varchar gets
    // none.
    EXPECT_EQ(r.sets[0].rows, (std::vector<std::vector<std::string>>{{fixed + std::string(20, ' '), v}}));
}

TEST_F(TdsliteBulkCopy, AFailingBatchLeavesNothingAndReportsTheServerError) {
    auto db = connectForBulk();
    ASSERT_TRUE(db);
    DBPROCESS* p = db.get();
    exec(p, "create table bulk_keyed (id int not null, label varchar(10) null)\n"
            "create unique index bulk_keyed_id on bulk_keyed (id)\n"
            "insert into bulk_keyed values (5, 'old')");
    ASSERT_EQ(bcp_init(p, "bulk_keyed", nullptr, nullptr, DB_IN), SUCCEED);
    DBINT id = 0;
    char label[11] = "new";
    ASSERT_EQ(bcp_bind(p, reinterpret_cast<BYTE*>(&id), 0, -1, nullptr, 0, SYBINT4, 1), SUCCEED);
    ASSERT_EQ(bcp_bind(p, reinterpret_cast<BYTE*>(label), 0, -1, reinterpret_cast<BYTE*>(const_cast<char*>("")), 1,
                       SYBCHAR, 2),
              SUCCEED);
    ClearMessages();
    // Rows 6 and 7 are valid and go first, so the test shows that they are undone as well when row
    // 5 hits the unique index.
    for (DBINT v : {6, 7, 5}) {
        id = v;
        // Sending succeeds even for the duplicate, because the rows are checked on the server and
        // the error comes back only when bcp_done ends the batch.
        ASSERT_EQ(bcp_sendrow(p), SUCCEED);
    }
    EXPECT_EQ(bcp_done(p), -1) << "the duplicate fails the batch";
    ASSERT_TRUE(HasMessage(2601)) << "Sybase's duplicate key error" << LastMessage();
    for (const auto& m : Messages()) {
        if (m.number == 2601) {
            EXPECT_EQ(m.severity, 14);
        }
    }
    EXPECT_EQ(scalar(p, "select count(*) from bulk_keyed"), "1") << "no row of the failed batch stays";
    // The copied rows all have the label "new", so "old" proves that the existing row was not
    // replaced.
    EXPECT_EQ(scalar(p, "select label from bulk_keyed where id = 5"), "old");
}

TEST_F(TdsliteBulkCopy, BulkCopyIntoAMissingTableFailsAtInit) {
    auto db = connectForBulk();
    ASSERT_TRUE(db);
    ClearMessages();
    // bcp_init asks the server for the table's columns, so a missing table shows here, before
    // anything is bound or sent.
    EXPECT_EQ(bcp_init(db.get(), "no_such_table", nullptr, nullptr, DB_IN), FAIL);
    EXPECT_TRUE(HasMessage(208)) << LastMessage();
}

TEST_F(TdsliteBulkCopy, FmtonlyDescribesTheRowsAndSendsNone) {
    auto db = connect();
    ASSERT_TRUE(db);
    DBPROCESS* p = db.get();
    exec(p, "create table described (a int not null, b varchar(12) null)\ninsert into described values (1, 'one')");
    const auto r = exec(p, "set fmtonly on select * from described set fmtonly off select count(*) from described");
    // The four statements give one set each: 0 and 2 belong to the set commands, 1 to the
    // described select and 3 to the count.
    ASSERT_EQ(r.sets.size(), 4u) << "each set and select ends with its own DONE";
    EXPECT_EQ(r.sets[1].columns, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(r.sets[1].rows.empty()) << "set fmtonly on: the format only";
    ASSERT_EQ(r.sets[3].rows.size(), 1u) << "set fmtonly off: rows again";
    EXPECT_EQ(r.sets[3].rows[0][0], "1");
}

}  // namespace
}  // namespace tdslite::testing
