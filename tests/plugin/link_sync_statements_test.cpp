// Row synchronisation against dbdouble and the fake host: the literals and
// names every statement is made of, the link's select, remembered rows and
// the key condition that names them, update, delete and insert with their
// affected-row checks, command 73's row loop and paging, and the
// transaction commands that send nothing without transactions.
#include <cstring>
#include <string>
#include <vector>

#include "plugin/core/CountedList.h"
#include "plugin/link/LinkMessages.h"
#include "plugin/link/LinkRecord.h"
#include "plugin/link/LinkSql.h"
#include "plugin/link/RememberRow.h"
#include "plugin/link/RowSyncSelect.h"
#include "query_test_support.h"

namespace kivo::querytest {
namespace {

using testhost::AlertShown;

constexpr int kBind = 69, kNextRow = 72, kFetchAll = 73, kUpdate = 74, kDelete = 75, kInsert = 76, kCommit = 77,
              kRollback = 78, kSavePoint = 79, kFindRow = 80, kCancelSelect = 89;
constexpr std::int32_t kPeopleRecord = 4001;  // the fake host's current record of table 1

// ---- literals and names -----------------------------------------------------------

TEST(LinkSqlTest, ValuesBecomeLiteralsByColumnClassAndUse) {
    struct Case {
        int type;
        const char* text;
        ValueUse use;
        const char* literal;  // nullptr: cannot be written
    };
    const Case cases[] = {
        {SYBINT4, "42", ValueUse::Update, "42"},
        {SYBINT4, "", ValueUse::Update, "null"},
        {SYBINT4, "", ValueUse::Key, "NULL"},
        {SYBINT4, "1 or 1=1", ValueUse::Update, "\"1 or 1=1\""},
        {SYBFLT8, "2.5", ValueUse::Update, "2.5"},
        {SYBFLT8, "2.5", ValueUse::Insert, "2.5"},
        {SYBREAL, "0.12345678901234568", ValueUse::Insert, "0.12345678901234568"},
        {SYBINTN, "-7", ValueUse::Insert, "-7"},
        {SYBMONEY, "12.25", ValueUse::Update, "$12.25"},
        {SYBMONEY4, "1e3", ValueUse::Key, "$1e3"},
        {SYBDATETIME, "", ValueUse::Update, "null"},
        {SYBDATETIME, "3/15/2024", ValueUse::Insert, "\"3/15/2024\""},
        {SYBDATETIME4, "", ValueUse::Key, "NULL"},
        {SYBVARCHAR, "say \"hi\"", ValueUse::Update, "\"say \"\"hi\"\"\""},
        {SYBCHAR, "", ValueUse::Key, "\"\""},
        {SYBCHAR, "it's", ValueUse::Insert, "\"it's\""},
        {SYBBINARY, "0x0A1b", ValueUse::Update, "0x0A1b"},
        {SYBBINARY, "", ValueUse::Update, "null"},
        {SYBBINARY, "junk", ValueUse::Insert, "\"junk\""},
        {SYBVARBINARY, "0x01", ValueUse::Update, nullptr},
        {SYBVARBINARY, "0x01", ValueUse::Insert, "0x01"},
        {SYBBINARY, "0x01", ValueUse::Key, nullptr},
        {SYBTEXT, "long", ValueUse::Update, nullptr},
        {kColumnTypeUnknown, "1", ValueUse::Update, nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> literal = ValueLiteral(c.type, c.text, c.use);
        if (c.literal == nullptr)
            EXPECT_FALSE(literal.has_value()) << "type " << c.type << " cannot be written, got " << literal.value_or("");
        else
            EXPECT_EQ(literal.value_or("<none>"), c.literal) << "type " << c.type << ", text [" << c.text << "]";
    }
}

TEST(LinkSqlTest, NamesStayNames) {
    struct Case {
        const char* name;
        const char* written;  // nullptr: refused
    };
    const Case cases[] = {
        {"people", "people"},
        {"my table", "[my table]"},
        {"o'brien", "[o'brien]"},
        {"dbo.people", "dbo.people"},
        {"dbo.my table", "dbo.[my table]"},
        {"a;drop", "[a;drop]"},
        {"x]y", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> written = SqlName(c.name);
        if (c.written == nullptr)
            EXPECT_FALSE(written.has_value()) << c.name;
        else
            EXPECT_EQ(written.value_or("<refused>"), c.written) << c.name;
    }
    EXPECT_TRUE(IsNumberText("-1.5e+10"));
    EXPECT_FALSE(IsNumberText("1.5e"));
    EXPECT_FALSE(IsNumberText("."));
    EXPECT_FALSE(IsNumberText("0x10"));
}

// ---- a link built in place ----------------------------------------------------------

class LinkSyncTest : public QueryTest {
protected:
    void SetUp() override {
        QueryTest::SetUp();
        writer = table.dbopen(nullptr, nullptr);
        double_->reset();
        double_->setResult("dbresults", SUCCEED);
    }

    // A link on "people" read through the fixture's connection and written
    // through `writer` (borrowed), updatable with the key `keys` when given.
    tb::Handle MakeLink(const std::string& keys, bool transactions = false, bool withWriter = true) {
        link = NewRecordBlock<LinkRecord>();
        LinkLock record(link);
        record->signature = kLinkSignature;
        record->sourceHandle = connection;
        record->readConnection = dbproc;
        record->writeConnection = withWriter ? writer : nullptr;
        record->ownsWriteConnection = withWriter ? 0 : 1;
        SetLinkText(record->tableName, kLinkTableNameSize, "people");
        SetLinkText(record->databaseName, kLinkDatabaseNameSize, "db");
        SetLinkText(record->keyColumns, kLinkKeyColumnsSize, keys);
        record->updatable = keys.empty() ? 0 : 1;
        record->useTransactions = transactions ? 1 : 0;
        return link;
    }
    // Binds `column` to `target` and gives the binding a known column type.
    void Bind(const std::string& column, const std::string& target, std::int16_t columnType) {
        ASSERT_EQ(Run(kBind, {Handle{link}, Str{column}, Str{target}}), 1) << column << " -> " << target;
        LinkLock record(link);
        ColumnBinding binding;
        const int last = CountedListCount(record->bindings) - 1;
        ReadCountedListElement(record->bindings, last, &binding);
        binding.columnType = columnType;
        WriteCountedListElement(record->bindings, last, &binding);
    }
    // Appends a remembered row (record number, timestamp, key literals).
    void Remember(std::int32_t record, std::vector<std::uint8_t> timestamp, const std::vector<std::string>& keys) {
        std::vector<std::uint8_t> entry(4);
        std::memcpy(entry.data(), &record, 4);
        timestamp.resize(kRowTimestampSize);
        entry.insert(entry.end(), timestamp.begin(), timestamp.end());
        for (const std::string& key : keys) entry.insert(entry.end(), key.c_str(), key.c_str() + key.size() + 1);
        if (entry.size() % 2 != 0) entry.push_back(0);
        LinkLock l(link);
        if (l->rowMemory == tb::kNullHandle) l->rowMemory = tb::NewHandle(0);
        const std::size_t size = tb::GetHandleSize(l->rowMemory);
        tb::SetHandleSize(l->rowMemory, size + entry.size());
        std::memcpy(tb::HandleAddress(l->rowMemory) + size, entry.data(), entry.size());
    }
    void SetAlpha(const std::string& field, const std::string& text) {
        auto& slots = Field(field).slots;
        slots[abi::hb::Alpha] = static_cast<std::uint8_t>(text.size());
        std::memcpy(slots.data() + abi::hb::Alpha + 1, text.data(), text.size());
    }
    void SetReal(const std::string& field, double value) { abi::PutDouble(Field(field).slots.data() + abi::hb::Real, value); }

    std::string LastStatement() const {
        const std::vector<std::string> statements = Statements();
        return statements.empty() ? std::string() : statements.back();
    }
    std::vector<RememberedRow> Rows() { return RememberedRows(*LinkLock(link)); }

    DBPROCESS* writer = nullptr;
    tb::Handle link = tb::kNullHandle;
};

TEST_F(LinkSyncTest, TheSelectNamesTheBindingsThenTheTimestampAndTheKey) {
    MakeLink("id,region");
    Bind("name", "[People]Name", SYBCHAR);
    Bind("my salary", "[People]Salary", SYBMONEY);
    EXPECT_EQ(LinkSelectStatement(context, *LinkLock(link)).value_or("<none>"),
              "select name,[my salary],timestamp,id,region from people");
    Run(71, {Handle{link}, Text{"salary > 10"}, Str{"towns t"}});
    EXPECT_EQ(LinkSelectStatement(context, *LinkLock(link)).value_or("<none>"),
              "select people.name,people.[my salary],people.timestamp,people.id,people.region from people,towns t "
              "where (salary > 10)")
        << "further tables prefix every unprefixed name with the link's table";
}

TEST_F(LinkSyncTest, TheKeyConditionWritesTheHostValueByTheColumnsType) {
    MakeLink("");
    Bind("name", "[People]Name", SYBCHAR);
    host.variables["Wanted"] = testhost::StringValue("O\"Neil", 20);
    struct Case {
        std::int16_t type;
        const char* condition;
    };
    const Case cases[] = {
        {SYBCHAR, " where code=\"O\"\"Neil\""},
        {SYBINT4, " where code=\"O\"\"Neil\""},  // not a number: quoted, never bare
        {SYBMONEY, " where code=\"O\"\"Neil\""},
    };
    for (const Case& c : cases) {
        {
            LinkLock record(link);
            SetLinkText(record->keyColumn, kLinkKeyColumnSize, "code");
            SetLinkText(record->keyVariable, kLinkKeyVariableSize, "Wanted");
            record->keyColumnType = c.type;
        }
        EXPECT_EQ(LinkSelectStatement(context, *LinkLock(link)).value_or("<none>"),
                  std::string("select name from people") + c.condition)
            << "type " << c.type;
    }
    host.variables["Wanted"] = testhost::StringValue("", 20);
    EXPECT_EQ(LinkSelectStatement(context, *LinkLock(link)).value_or("<none>"), "select name from people where code=NULL")
        << "an empty numeric key value is NULL";
    LinkLock(link)->keyColumnType = SYBIMAGE;
    EXPECT_FALSE(LinkSelectStatement(context, *LinkLock(link)).has_value());
    EXPECT_TRUE(AlertShown(link::kMsgUnwritableType)) << "an image key column reports 1007";
    EXPECT_EQ(Run(kNextRow, {Handle{link}}), 0) << "and the select is not started";
    EXPECT_EQ(CallCount("dbsqlexec"), 0);
}

TEST_F(LinkSyncTest, NextRowRemembersOnlyTheRowJustRead) {
    MakeLink("id");
    Bind("name", "[People]Name", SYBCHAR);
    const std::uint8_t timestamp[8] = {0, 1, 2, 3, 0xA4, 0xB5, 0xC6, 0xFF};
    SetColumn(2, timestamp, 8);
    double_->setResult("dbnumcols", 3);
    double_->pushResult("dbnextrow", REG_ROW);
    double_->pushResult("dbnextrow", REG_ROW);
    EXPECT_EQ(Run(kNextRow, {Handle{link}}), REG_ROW);
    EXPECT_EQ(Statements(), (std::vector<std::string>{"select name,timestamp,id from people"}));
    EXPECT_EQ(Run(kNextRow, {Handle{link}}), REG_ROW);
    EXPECT_EQ(CallCount("dbsqlexec"), 1) << "the second call continues the select";
    const std::vector<RememberedRow> rows = Rows();
    ASSERT_EQ(rows.size(), 1u) << "command 72 keeps the row just read only";
    EXPECT_EQ(rows[0].recordNumber, kPeopleRecord);
    EXPECT_EQ(rows[0].size % 2, 0u) << "entries end at an even offset";
    EXPECT_EQ(std::memcmp(rows[0].timestamp.data(), timestamp, 8), 0);
    EXPECT_EQ(Run(kFindRow, {Handle{link}}), 1) << "the current record is remembered";
    EXPECT_EQ(Run(kNextRow, {Handle{link}}), NO_MORE_ROWS);
    EXPECT_EQ(LinkLock(link)->selectActive, 0);
    EXPECT_EQ(Run(kNextRow, {Handle{link}}), NO_MORE_ROWS);
    EXPECT_EQ(CallCount("dbsqlexec"), 2) << "after the end the next call starts a new select";
}

TEST_F(LinkSyncTest, TheKeyConditionNamesTheTimestampAndKeyAndMarksTheRowUsed) {
    MakeLink("id,code");
    Remember(kAnyRecord, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x12, 0xAB}, {"7", "\"x\""});
    Remember(10, {}, {"8", ""});
    Remember(11, {1}, {"9", "\"z\""});
    LinkLock record(link);
    EXPECT_EQ(RowKeyCondition(context, *record, 2).value_or("<none>"), "timestamp=null and id=8 and code=\"\"")
        << "a zero timestamp is null, an empty key text two quotes";
    std::vector<RememberedRow> rows = RememberedRows(*record);
    ASSERT_EQ(rows.size(), 3u) << "the row keeps its place";
    EXPECT_EQ(rows[1].recordNumber, kUsedRow) << "marked used";
    EXPECT_FALSE(RowKeyCondition(context, *record, 2).has_value()) << "a used row serves no second write";
    EXPECT_EQ(RowKeyCondition(context, *record, 3).value_or("<none>"), "timestamp=0x0100000000000000 and id=9 and code=\"z\"")
        << "index 3 still names the third row";
    EXPECT_EQ(RowKeyCondition(context, *record, 0).value_or("<none>"),
              "timestamp=0x00000000000012AB and id=7 and code=\"x\"")
        << "record number -3 matches any current record";
    EXPECT_FALSE(RowKeyCondition(context, *record, 5).has_value()) << "no fifth row";
}

TEST_F(LinkSyncTest, UpdateWritesEveryBindingAndChecksTheAffectedRows) {
    MakeLink("id");
    Bind("name", "[People]Name", SYBVARCHAR);
    Bind("salary", "[People]Salary", SYBFLT8);
    host.variables["Notes"] = testhost::TextValue("it's");
    Bind("notes", "Notes", SYBCHAR);
    SetAlpha("Name", "O\"Brien");
    SetReal("Salary", 12.5);
    struct Case {
        DBINT count;
        std::int32_t result;
        int message;
    };
    const Case cases[] = {{1, 1, 0}, {0, 0, link::kMsgUpdateConflict}, {2, 0, link::kMsgUpdateManyRows}};
    for (const Case& c : cases) {
        tb::ClearRecordedAlerts();
        double_->reset();
        double_->setResult("dbresults", SUCCEED);
        double_->setResult("dbcount", c.count);
        Remember(kPeopleRecord, {0xFF, 0, 0, 0, 0, 0, 0, 1}, {"7"});
        EXPECT_EQ(Run(kUpdate, {Handle{link}, Integer{0}, Integer{0}}), c.result) << "count " << c.count;
        EXPECT_EQ(LastStatement(),
                  "update people set name=\"O\"\"Brien\",salary=12.5,notes=\"it's\" where timestamp=0xFF00000000000001 and id=7")
            << "a real with the digits that give back its double";
        if (c.message != 0) {
            EXPECT_TRUE(AlertShown(c.message)) << "count " << c.count << ": message " << c.message;
        }
        EXPECT_EQ(Rows().back().recordNumber, kUsedRow) << "count " << c.count << ": the remembered row served this update";
    }
    tb::ClearRecordedAlerts();
    EXPECT_EQ(Run(kUpdate, {Handle{link}, Integer{0}, Integer{0}}), 0);
    EXPECT_TRUE(AlertShown(link::kMsgNoRememberedRow)) << "without a new read: 1032";
}

TEST_F(LinkSyncTest, AnUnwritableColumnAbandonsTheUpdateAndKeepsTheRow) {
    MakeLink("id");
    Bind("name", "[People]Name", SYBVARCHAR);
    Bind("body", "[People]Notes", SYBTEXT);
    Remember(kPeopleRecord, {1}, {"7"});
    EXPECT_EQ(Run(kUpdate, {Handle{link}, Integer{0}, Integer{0}}), -1);
    EXPECT_TRUE(AlertShown(link::kMsgUnwritableType));
    EXPECT_EQ(CallCount("dbcmd"), 0) << "nothing of the statement is sent";
    EXPECT_EQ(Rows().size(), 1u) << "the row stays remembered";
}

TEST_F(LinkSyncTest, DeleteChecksTheAffectedRows) {
    MakeLink("id");
    Bind("name", "[People]Name", SYBVARCHAR);
    struct Case {
        DBINT count;
        std::int32_t result;
        int message;
    };
    const Case cases[] = {{1, 1, 0}, {0, 0, link::kMsgDeleteConflict}, {3, 0, link::kMsgDeleteManyRows}};
    for (const Case& c : cases) {
        tb::ClearRecordedAlerts();
        double_->reset();
        double_->setResult("dbresults", SUCCEED);
        double_->setResult("dbcount", c.count);
        Remember(kPeopleRecord, {1}, {"7"});
        EXPECT_EQ(Run(kDelete, {Handle{link}, Integer{0}, Integer{0}}), c.result) << "count " << c.count;
        EXPECT_EQ(LastStatement(), "delete from people where timestamp=0x0100000000000000 and id=7");
        if (c.message != 0) {
            EXPECT_TRUE(AlertShown(c.message)) << "count " << c.count << ": message " << c.message;
        }
    }
}

TEST_F(LinkSyncTest, UpdateAndDeleteRefuseWithoutARowTheyCanName) {
    struct Case {
        const char* keys;
        const char* target;
        std::int16_t index;
        int message;
    };
    host.variables["Ids"] = testhost::ArrayValue(abi::ValueKind::LongArray, 0, std::vector<std::uint8_t>(4, 0));
    host.variables["Id"] = testhost::LongValue(1);
    const Case cases[] = {
        {"", "[People]Name", 0, link::kMsgNotUpdatable},
        {"id", "Ids", 0, link::kMsgArrayNeedsRowIndex},
        {"id", "Id", 2, link::kMsgNoRememberedRow},
    };
    for (const int selector : {kUpdate, kDelete}) {
        for (const Case& c : cases) {
            tb::ClearRecordedAlerts();
            MakeLink(c.keys);
            Bind("id", c.target, SYBINT4);
            Remember(kPeopleRecord, {1}, {"7"});
            double_->reset();
            EXPECT_EQ(Run(selector, {Handle{link}, Integer{c.index}, Integer{0}}), 0) << c.target;
            EXPECT_TRUE(AlertShown(c.message)) << "selector " << selector << ", " << c.target << ": " << c.message;
            EXPECT_EQ(CallCount("dbcmd"), 0) << c.target;
        }
    }
    MakeLink("id");
    EXPECT_EQ(Run(kUpdate, {Handle{link}, Integer{1}, Integer{0}}), 0);
    EXPECT_TRUE(AlertShown(link::kMsgNoBindings));
}

TEST_F(LinkSyncTest, InsertTakesArrayElementsAndWritesFloatsAsNumbersWithAllTheirDigits) {
    MakeLink("");
    std::vector<std::uint8_t> longs(4 * 3, 0);
    const std::int32_t second = 55;
    std::memcpy(longs.data() + 8, &second, 4);
    host.variables["Ids"] = testhost::ArrayValue(abi::ValueKind::LongArray, 2, longs, 1);
    Bind("id", "Ids", SYBINT4);
    Bind("salary", "[People]Salary", SYBFLT8);
    SetReal("Salary", 3.25);
    EXPECT_EQ(Run(kInsert, {Handle{link}, Integer{2}, Integer{0}}), 1);
    EXPECT_EQ(LastStatement(), "insert people(id,salary) values (55,3.25)");
    SetReal("Salary", 0.123456789);
    EXPECT_EQ(Run(kInsert, {Handle{link}, Integer{2}, Integer{0}}), 1);
    EXPECT_EQ(LastStatement(), "insert people(id,salary) values (55,0.123456789)") << "no money literal, no rounding";
    SetReal("Salary", 0.1);
    EXPECT_EQ(Run(kInsert, {Handle{link}, Integer{2}, Integer{0}}), 1);
    EXPECT_EQ(LastStatement(), "insert people(id,salary) values (55,0.10000000000000001)") << "17 significant digits";
    double_->failNth("dbsqlexec", 1);
    EXPECT_EQ(Run(kInsert, {Handle{link}, Integer{2}, Integer{0}}), 0) << "a failed execution";
}

TEST_F(LinkSyncTest, InsertLearnsAnUnknownColumnTypeFromTheServer) {
    MakeLink("");
    host.variables["Name"] = testhost::StringValue("x", 20);
    ASSERT_EQ(Run(kBind, {Handle{link}, Str{"name"}, Str{"Name"}}), 1);
    double_->pushResult("dbnextrow", REG_ROW);
    const std::int16_t varchar = SYBVARCHAR;
    SetColumn(1, &varchar, sizeof varchar);
    EXPECT_EQ(Run(kInsert, {Handle{link}, Integer{0}, Integer{0}}), 1);
    EXPECT_EQ(Statements(), (std::vector<std::string>{"sp_GetTypeQX \"people\",\"name\"", "insert people(name) values (\"x\")"}));
    EXPECT_EQ(LinkBindings(*LinkLock(link))[0].columnType, SYBVARCHAR) << "the type learned is kept";
}

TEST_F(LinkSyncTest, AnOwnWriteConnectionIsOpenedOnTheLinksDatabaseAndClosedWhenAsked) {
    MakeLink("", false, false);
    host.variables["Name"] = testhost::StringValue("x", 20);
    Bind("name", "Name", SYBVARCHAR);
    EXPECT_EQ(Run(kInsert, {Handle{link}, Integer{0}, Integer{1}}), 1);
    EXPECT_EQ(CallCount("dbopen"), 1) << "the link opens its own write connection";
    EXPECT_NE(Calls().find("dbuse(dbproc#"), std::string::npos) << Calls();
    EXPECT_EQ(CallCount("dbclose"), 1) << "the close flag closes it outside a transaction";
    EXPECT_EQ(LinkLock(link)->writeConnection, nullptr);
    EXPECT_EQ(LinkLock(link)->sourceHandle, login) << "the read connection's login is used";
    double_->reset();
    double_->setResult("dbresults", SUCCEED);
    double_->failNth("dbopen", 1);
    EXPECT_EQ(Run(kInsert, {Handle{link}, Integer{0}, Integer{0}}), 0);
    EXPECT_TRUE(AlertShown(link::kMsgWriteConnectionFailed));
    double_->reset();
    double_->setResult("dbuse", FAIL);
    EXPECT_EQ(Run(kInsert, {Handle{link}, Integer{0}, Integer{0}}), 0);
    EXPECT_TRUE(AlertShown(link::kMsgWriteDatabaseFailed));
    EXPECT_EQ(CallCount("dbclose"), 1) << "a connection on the wrong database is closed again";
}

TEST_F(LinkSyncTest, TransactionCommandsSendNothingWithoutTransactions) {
    MakeLink("id");
    EXPECT_EQ(Run(kCommit, {Handle{link}}), 0);
    EXPECT_EQ(Run(kRollback, {Handle{link}, Str{""}}), 0);
    EXPECT_EQ(Run(kSavePoint, {Handle{link}, Str{"p"}}), 0);
    EXPECT_EQ(CallCount("dbcmd"), 0) << Calls();
}

TEST_F(LinkSyncTest, TransactionStatements) {
    MakeLink("id", true);
    const std::int32_t open = 1;
    struct Case {
        int selector;
        std::vector<Argument> arguments;
        std::vector<std::string> statements;
    };
    const std::vector<Case> cases = {
        {kCommit, {Handle{link}}, {"select @@trancount", "commit tran QX_Tran", "begin tran QX_Tran"}},
        {kRollback, {Handle{link}, Str{""}}, {"rollback tran QX_Tran", "begin tran QX_Tran"}},
        {kRollback, {Handle{link}, Str{"my point"}}, {"select @@trancount", "rollback tran [my point]"}},
        {kSavePoint, {Handle{link}, Str{"p1"}}, {"select @@trancount", "save tran p1"}},
    };
    for (const Case& c : cases) {
        double_->reset();
        double_->setResult("dbresults", SUCCEED);
        double_->pushResult("dbnextrow", REG_ROW);
        SetColumn(1, &open, sizeof open);
        EXPECT_EQ(Run(c.selector, c.arguments), 1) << "selector " << c.selector;
        EXPECT_EQ(Statements(), c.statements) << "selector " << c.selector;
    }
}

TEST_F(LinkSyncTest, FetchAllPagesIntoNewRecordsAndMakesThemTheSelection) {
    MakeLink("");
    Bind("name", "[People]Name", SYBCHAR);
    for (int i = 0; i < 3; ++i) double_->pushResult("dbnextrow", REG_ROW);
    EXPECT_EQ(Run(kFetchAll, {Handle{link}, Integer{2}}), -1) << "stopped at the maximum";
    EXPECT_EQ(host.count(abi::HostService::CreateRecord), 2u);
    EXPECT_EQ(host.count(abi::HostService::AddToSet), 2u);
    EXPECT_EQ(host.count(abi::HostService::UseSet), 1u) << "the new records become the selection";
    EXPECT_EQ(host.count(abi::HostService::ClearSet), 1u);
    EXPECT_EQ(LinkLock(link)->selectActive, 1) << "the select stays in progress";
    EXPECT_EQ(Run(kFetchAll, {Handle{link}, Integer{2}}), 1) << "the rest: one row, then the end";
    EXPECT_EQ(CallCount("dbsqlexec"), 1) << "one select for both calls";
    EXPECT_EQ(host.count(abi::HostService::CreateRecord), 3u);
    EXPECT_EQ(host.count(abi::HostService::UseSet), 2u);
    EXPECT_EQ(host.count(abi::HostService::RowTick), 4u) << "one tick per read, the end included";
}

TEST_F(LinkSyncTest, FetchAllStopsWithoutTheSelectionWhenTheHostRefusesARecord) {
    MakeLink("");
    Bind("name", "[People]Name", SYBCHAR);
    double_->setResult("dbnextrow", REG_ROW);
    host.refusedServices.insert(static_cast<int>(abi::HostService::SaveRecord));
    EXPECT_EQ(Run(kFetchAll, {Handle{link}, Integer{0}}), 0);
    EXPECT_EQ(host.count(abi::HostService::SaveRecord), 1u) << "the loop ends at the first refusal";
    EXPECT_EQ(host.count(abi::HostService::UseSet), 0u) << "the selection is not changed";
    EXPECT_EQ(host.count(abi::HostService::ClearSet), 1u);
}

TEST_F(LinkSyncTest, FetchAllRefusesSimpleVariablesAndEmptiesArrays) {
    MakeLink("");
    host.variables["Ids"] = testhost::ArrayValue(abi::ValueKind::LongArray, 2, std::vector<std::uint8_t>(12, 1));
    host.variables["Id"] = testhost::LongValue(1);
    Bind("id", "Ids", SYBINT4);
    Bind("id", "Id", SYBINT4);
    EXPECT_EQ(Run(kFetchAll, {Handle{link}, Integer{0}}), 0);
    EXPECT_TRUE(AlertShown(link::kMsgSimpleVariableBound));
    EXPECT_EQ(testhost::ArrayCount(Variable("Ids")), 0) << "bound arrays are emptied first";
    EXPECT_EQ(CallCount("dbcmd"), 0) << "no select is sent";
}

TEST_F(LinkSyncTest, CancelSelectAnswers1AndDropsTheSelectAndItsRows) {
    MakeLink("id");
    EXPECT_EQ(Run(kCancelSelect, {Handle{link}}), 1) << "without a select";
    EXPECT_EQ(Calls(), "") << "nothing happens without a select";
    Remember(kPeopleRecord, {1}, {"7"});
    LinkLock(link)->selectActive = 1;
    EXPECT_EQ(Run(kCancelSelect, {Handle{link}}), 1);
    EXPECT_EQ(CallCount("dbcancel"), 1) << "the pending rows are discarded";
    EXPECT_EQ(LinkLock(link)->rowMemory, tb::kNullHandle);
    EXPECT_EQ(LinkLock(link)->selectActive, 0);
    EXPECT_EQ(Run(kCancelSelect, {Handle{connection}}), 0) << "a handle that is no link";
}

}  // namespace
}  // namespace kivo::querytest
