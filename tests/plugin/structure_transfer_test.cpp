// Structure export and import against the scripted client library and the
// fake host: the statements in order, the replace path's answers and
// alerts, unsafe names refused before anything is sent, the field list of
// an imported table, and the message window commands.
#include <cstring>
#include <string>
#include <vector>

#include "query_test_support.h"
#include "plugin/core/SqlQuote.h"
#include "plugin/link/MessageWindow.h"
#include "plugin/link/StructureExport.h"
#include "plugin/link/StructureImport.h"
#include "plugin/ui/ToolkitAlerts.h"
#include "toolbox/Alerts.h"

namespace kivo {
namespace {

using querytest::Handle;
using querytest::Integer;
using querytest::SentTexts;
using querytest::Str;

constexpr int kMessageWindowOn = 81;
constexpr int kMessageWindowText = 82;
constexpr int kMessageWindowClose = 83;
constexpr int kExport = 84;
constexpr int kImport = 92;
constexpr std::int16_t kPeople = 1;
constexpr std::int16_t kStaff = 3;

class StructureTest : public querytest::QueryTest {
protected:
    void SetUp() override {
        QueryTest::SetUp();
        // table 3: [Staff List] Last Name (alpha 20, mandatory, unique index), Age (integer, index)
        host.tables.push_back({"Staff List", {{"Last Name", 0, 20, {}}, {"Age", 8, 0, {}}}});
        host.onCall = AddFieldAttributes;
        double_->setResult("dbresults", SUCCEED);
        ResetMessageWindowState(context);
    }
    void TearDown() override {
        tb::SetAlertAnswerer(nullptr);
        host.onCall = nullptr;
        ResetMessageWindowState(context);
        QueryTest::TearDown();
    }

    // Index flags and attributes the fake host does not keep: [People]Name
    // and [Staff List]Last Name are mandatory with a unique index, Id and
    // Age have a plain index.
    static void AddFieldAttributes(std::int32_t service, std::uint8_t* block) {
        if (-service != static_cast<int>(abi::HostService::GetFieldProperties)) return;
        const std::int16_t table = abi::Get16(block + abi::hb::Table);
        const std::int16_t field = abi::Get16(block + abi::hb::Field);
        const bool uniqueKey = field == 1 && (table == kPeople || table == kStaff);
        const bool plainIndex = (table == kPeople && field == 8) || (table == kStaff && field == 2);
        abi::Put32(block + abi::hb::Indexed, uniqueKey || plainIndex ? 1 : 0);
        abi::Put16(block + abi::hb::Attributes, uniqueKey ? abi::kAttrMandatory | abi::kAttrUnique : 0);
    }

    // The server reports an existing object of type `type` by the exported name.
    void ExistingObject(const char* type) {
        double_->pushResult("dbnextrow", REG_ROW);
        SetColumn(1, type, 2);
    }

    std::vector<std::int16_t> AlertIds() const {
        std::vector<std::int16_t> ids;
        for (const tb::RecordedAlert& alert : tb::RecordedAlerts()) ids.push_back(alert.id);
        return ids;
    }
};

TEST_F(StructureTest, ExportCreatesTheTableAndItsIndexesUnderNamesWithoutBlanks) {
    EXPECT_EQ(Run(kExport, {Handle{connection}, Str{"sales"}, Integer{kStaff}}), kExportDone);
    EXPECT_EQ(SentTexts(Calls()), (std::vector<std::string>{
                                      "select type from sysobjects where name = 'Staff_List'",
                                      "create table Staff_List(Last_Name varchar(20),Age smallint null)",
                                      "create unique index Last_Name_ind on Staff_List (Last_Name)",
                                      "create index Age_ind on Staff_List (Age)",
                                  }));
    EXPECT_NE(Calls().find(", \"sales\")"), std::string::npos) << "the database is made current:\n" << Calls();
    EXPECT_FALSE(MessageWindowOf(context).open) << "the message window is closed at the end";
}

TEST_F(StructureTest, ExportLeavesTheSubtableOutAndAnswersMinusFour) {
    EXPECT_EQ(Run(kExport, {Handle{connection}, Str{"sales"}, Integer{kPeople}}), kExportFieldsLeftOut);
    const auto texts = SentTexts(Calls());
    ASSERT_GE(texts.size(), 2u) << Calls();
    EXPECT_EQ(texts[1], "create table People(Name varchar(80),Salary float null,Notes text null,Photo image null,"
                        "Born datetime null,Active bit not null,Kids smallint null,Id int null,Start datetime null)");
}

TEST_F(StructureTest, ExportFromALoginUsesAConnectionOfItsOwn) {
    Run(kExport, {Handle{login}, Str{"sales"}, Integer{kStaff}});
    EXPECT_EQ(CallCount("dbopen"), 1);
    EXPECT_EQ(CallCount("dbclose"), 1) << "the temporary connection must be closed:\n" << Calls();
}

TEST_F(StructureTest, AnExistingTableIsDroppedWhenTheUserAgrees) {
    ExistingObject("U ");
    EXPECT_EQ(Run(kExport, {Handle{connection}, Str{"sales"}, Integer{kStaff}}), kExportDone);
    const auto texts = SentTexts(Calls());
    ASSERT_GE(texts.size(), 3u) << Calls();
    EXPECT_EQ(texts[1], "drop table Staff_List");
    EXPECT_EQ(AlertIds(), std::vector<std::int16_t>{kAlertQuestion}) << "the question is asked once";
}

TEST_F(StructureTest, DecliningTheReplacementChangesNothing) {
    ExistingObject("U ");
    tb::SetAlertAnswerer([](const tb::RecordedAlert&) -> std::int16_t { return 2; });
    EXPECT_EQ(Run(kExport, {Handle{connection}, Str{"sales"}, Integer{kStaff}}), kExportFailed);
    EXPECT_EQ(SentTexts(Calls()).size(), 1u) << "only the look-up runs:\n" << Calls();
}

TEST_F(StructureTest, AViewOfThatNameIsNeverDropped) {
    ExistingObject("V ");
    EXPECT_EQ(ReplaceExistingTable(context, dbproc, "Staff_List"), ReplaceAnswer::NotATable);
    EXPECT_EQ(AlertIds(), std::vector<std::int16_t>{kAlertInformation}) << "the information alert, no question";
    EXPECT_EQ(SentTexts(Calls()).size(), 1u) << Calls();
}

TEST_F(StructureTest, AFailedLookUpStopsTheExport) {
    double_->setResult("dbsqlexec", FAIL);
    EXPECT_EQ(ReplaceExistingTable(context, dbproc, "Staff_List"), ReplaceAnswer::Failed);
    EXPECT_EQ(Run(kExport, {Handle{connection}, Str{"sales"}, Integer{kStaff}}), kExportFailed);
    EXPECT_EQ(SentTexts(Calls()).size(), 2u) << "one look-up per attempt, no create:\n" << Calls();
}

TEST_F(StructureTest, AFailedIndexEndsTheExportWithZero) {
    double_->failNth("dbsqlexec", 3);  // look-up, create table, first index
    EXPECT_EQ(Run(kExport, {Handle{connection}, Str{"sales"}, Integer{kStaff}}), kExportFailed);
    EXPECT_EQ(SentTexts(Calls()).size(), 3u) << "the second index is not attempted:\n" << Calls();
}

TEST_F(StructureTest, UnsafeNamesAreRefusedBeforeAnythingIsSent) {
    host.tables.push_back({"Bad'Name", {{"Id", 9, 0, {}}}});
    host.tables.push_back({"Good", {{"Semi;colon", 9, 0, {}}}});
    for (const std::int16_t hostTable : {std::int16_t{4}, std::int16_t{5}}) {
        double_->reset();
        tb::ClearRecordedAlerts();
        EXPECT_EQ(Run(kExport, {Handle{connection}, Str{"sales"}, Integer{hostTable}}), kExportFailed) << "table " << hostTable;
        EXPECT_EQ(CallCount("dbcmd") + CallCount("dbuse"), 0) << "table " << hostTable << ":\n" << Calls();
        EXPECT_TRUE(testhost::AlertShown(kMsgUnsafeSqlName)) << "table " << hostTable;
    }
}

TEST_F(StructureTest, WithoutNamesTheChoiceIsCancelled) {
    host.variables["OK"] = testhost::LongValue(1);
    EXPECT_EQ(Run(kExport, {Handle{connection}, Str{""}, Integer{kStaff}}), kExportCancelled);
    EXPECT_EQ(abi::Get32(Variable("OK").payload()), 0) << "OK is set as Cancel sets it";
    EXPECT_EQ(Run(kImport, {Handle{connection}, Str{""}}), kImportNotFound);
    EXPECT_EQ(CallCount("dbcmd"), 0) << Calls();
}

TEST_F(StructureTest, ProgressIsShownOnlyWhileMessagesAreOn) {
    ExistingObject("U ");
    ExistingObject("U ");
    bool openAtQuestion = false;
    tb::SetAlertAnswerer([&](const tb::RecordedAlert&) -> std::int16_t {
        openAtQuestion = MessageWindowOf(context).open;
        return 2;
    });
    Run(kExport, {Handle{connection}, Str{"sales"}, Integer{kStaff}});
    EXPECT_TRUE(openAtQuestion) << "the look-up's progress message opens the window";

    Run(kMessageWindowOn, {Integer{0}});
    Run(kExport, {Handle{connection}, Str{"sales"}, Integer{kStaff}});
    EXPECT_FALSE(openAtQuestion) << "with messages off command 84 shows none";
}

TEST_F(StructureTest, CommandTextShowsEvenWhenMessagesAreOff) {
    Run(kMessageWindowOn, {Integer{0}});
    Run(kMessageWindowText, {Str{"Working..."}});
    EXPECT_TRUE(MessageWindowOf(context).open);
    EXPECT_EQ(MessageWindowOf(context).text, "Working...");
    EXPECT_FALSE(MessageWindowOf(context).enabled) << "the switch is restored after command 82";
    Run(kMessageWindowText, {Str{"Done"}});
    EXPECT_EQ(MessageWindowOf(context).text, "Done") << "the latest text replaces the previous one";
    Run(kMessageWindowClose, {});
    EXPECT_FALSE(MessageWindowOf(context).open);
}

// ---- import ------------------------------------------------------------------------

struct ImportedField {
    std::string name;
    int type;
    int alphaLength;
    bool mandatory;
};

class ImportTest : public StructureTest {
protected:
    static constexpr char kColumnName[] = "Col1";
    // Runs command 92 for a server table whose one column is "Col1" with
    // `typeCode` and `status`; answers the created table's only field. The
    // scripted library gives every row the same data, so column 1's four
    // bytes are both the id (read as an int) and the column's name.
    ImportedField ImportOneColumn(std::uint8_t typeCode, std::uint8_t status, std::int32_t* result = nullptr) {
        double_->reset();
        double_->setResult("dbresults", SUCCEED);
        double_->pushResult("dbnextrow", REG_ROW);  // the id (the rest of the look-up is cancelled)
        double_->pushResult("dbnextrow", REG_ROW);  // the column
        SetColumn(1, kColumnName, 4);
        SetColumn(2, &typeCode, 1);
        SetColumn(3, &status, 1);
        host.createdTableDefs.clear();
        const std::int32_t answer = Run(kImport, {Handle{connection}, Str{"Server Table"}});
        if (result) *result = answer;
        const auto& defs = host.createdTableDefs;
        const abi::FieldDefLayout& layout = abi::kLongFieldDef;
        if (defs.size() < abi::kFieldDefHeader + layout.entrySize || abi::Get16(defs.data()) != 1) return {};
        const std::uint8_t* entry = defs.data() + abi::kFieldDefHeader;
        return {std::string(reinterpret_cast<const char*>(entry + 1), entry[0]), entry[layout.typeOffset],
                abi::Get16(entry + layout.alphaOffset),
                (abi::GetU16(entry + layout.attrOffset) & abi::kAttrMandatory) != 0};
    }
};

std::int32_t ColumnNameAsId() {
    std::int32_t id;
    std::memcpy(&id, "Col1", sizeof id);
    return id;
}

TEST_F(ImportTest, ColumnsBecomeFieldsByTheirTypeCodeAndStatus) {
    const struct {
        std::uint8_t code, status;
        int type, alphaLength;
        bool mandatory;
    } cases[] = {
        {56, 0, 9, 0, true},     // int, not null: a mandatory long integer
        {38, 8, 8, 0, false},    // intn: integer
        {106, 8, 1, 0, false},   // decimal: real
        {55, 0, 0, 80, true},    // a code the map does not list: alpha 80
        {39, 8, 0, 80, false},   // varchar: alpha 80
    };
    for (const auto& c : cases) {
        std::int32_t result = 0;
        const ImportedField field = ImportOneColumn(c.code, c.status, &result);
        EXPECT_EQ(result, kImportFound) << "type " << int{c.code};
        EXPECT_EQ(field.name, "Col1") << "type " << int{c.code};
        EXPECT_EQ(field.type, c.type) << "type " << int{c.code};
        EXPECT_EQ(field.alphaLength, c.alphaLength) << "type " << int{c.code};
        EXPECT_EQ(field.mandatory, c.mandatory) << "type " << int{c.code} << " status " << int{c.status};
    }
    EXPECT_EQ(host.createdTableName, "Server Table");
    EXPECT_EQ(SentTexts(Calls()),
              (std::vector<std::string>{
                  "select id from sysobjects where name = 'Server Table' and (type = \"U\" or type =\"V\")",
                  "select name, type, status, length from syscolumns where id=" + std::to_string(ColumnNameAsId())}));
}

TEST_F(ImportTest, AMissingTableCreatesNothing) {
    EXPECT_EQ(Run(kImport, {Handle{connection}, Str{"nothing"}}), kImportNotFound);
    EXPECT_TRUE(host.createdTableName.empty());
}

TEST_F(ImportTest, AnUnreadableColumnListIsReportedAndTheResultStaysFound) {
    double_->pushResult("dbnextrow", REG_ROW);
    SetLongColumn(1, 7);
    double_->failNth("dbsqlexec", 2);
    EXPECT_EQ(Run(kImport, {Handle{connection}, Str{"T"}}), kImportFound);
    EXPECT_TRUE(testhost::AlertShown(kMsgColumnsUnreadable)) << "message 1013 expected";
    EXPECT_TRUE(host.createdTableName.empty());
}

// Sybase names run to 30 characters: a given name is looked up whole, so
// a longer one never finds a table named by its first characters.
TEST_F(ImportTest, GivenNamesAreTakenWhole) {
    for (std::size_t length : {30u, 31u}) {
        double_->reset();
        const std::string name(length, 'n');
        Run(kImport, {Handle{connection}, Str{name}});
        EXPECT_NE(SentTexts(Calls()).at(0).find("'" + name + "'"), std::string::npos) << Calls();
    }
}

// A host table of that name is never replaced: the user is told (the text
// naming the table is checked in structure_import.lua), and the result is
// the failure value.
TEST_F(ImportTest, AnExistingHostTableIsReportedAndNothingIsImported) {
    tb::ClearRecordedAlerts();
    double_->pushResult("dbnextrow", REG_ROW);
    SetLongColumn(1, 7);
    EXPECT_EQ(Run(kImport, {Handle{connection}, Str{"Staff List"}}), kImportNotFound);
    EXPECT_TRUE(host.createdTableName.empty());
    const auto alerts = tb::RecordedAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].id, kAlertInformation) << "the information alert tells the user";
}

}  // namespace
}  // namespace kivo
