// Result sets into arrays (commands 62 and 90) against dbdouble: filled
// arrays, compute rows, the two-piece query text, and every failure path
// the server cannot show (failed fetch, memory, refused arrays, bad targets).
#include <array>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "plugin/dblib/ArrayFetch.h"
#include "plugin/dblib/QueryMessages.h"
#include "query_test_support.h"

namespace kivo::querytest {
namespace {

using abi::ValueKind;
using testhost::AlertShown;
using testhost::ArrayCount;
using testhost::ArrayData;
using testhost::ArrayValue;

constexpr int kSelectIntoArrays = 62;
constexpr int kSelectIntoArraysLimit = 90;

std::vector<std::int32_t> LongElements(const HostValue& value) {
    const std::vector<std::uint8_t> data = ArrayData(value);
    std::vector<std::int32_t> elements;
    for (std::size_t offset = 4; offset + 4 <= data.size(); offset += 4) elements.push_back(abi::Get32(data.data() + offset));
    return elements;
}

class ArrayFetchTest : public QueryTest {
protected:
    void SetUp() override {
        QueryTest::SetUp();
        double_->setResult("dbresults", SUCCEED);
        double_->setResult("dbcoltype", SYBINT4);
        SetLongColumn(1, 5);
        SetLongColumn(2, 9);
        host.variables["a1"] = ArrayValue(ValueKind::LongArray, 0, std::vector<std::uint8_t>(4, 0));
        host.variables["a2"] = ArrayValue(ValueKind::LongArray, 0, std::vector<std::uint8_t>(4, 0));
    }
    void Rows(int count) {
        for (int i = 0; i < count; ++i) double_->pushResult("dbnextrow", REG_ROW);
    }
    std::int32_t Select(const std::string& text, const std::vector<std::string>& names) {
        std::vector<Argument> arguments{Handle{connection}, Text{text}};
        for (const std::string& name : names) arguments.push_back(Str{name});
        return Run(kSelectIntoArrays, arguments);
    }
    void ExpectUntouched(const std::string& name, tb::Handle oldData) {
        const HostValue& value = Variable(name);
        EXPECT_EQ(ArrayCount(value), 0) << name << " must keep its old element count";
        EXPECT_EQ(abi::GetU32(value.data() + abi::hv::ArrayHandle), oldData) << name << " must keep its old data";
    }
    tb::Handle DataOf(const std::string& name) { return abi::GetU32(Variable(name).data() + abi::hv::ArrayHandle); }
};

TEST_F(ArrayFetchTest, FillsOneElementPerRowAndMarksNoCurrentElement) {
    double_->setResult("dbnumcols", 2);
    Rows(3);
    ASSERT_EQ(Select("select a, b from t", {"a1", "a2"}), 2) << "two arrays filled:\n" << Calls();
    EXPECT_EQ(ArrayCount(Variable("a1")), 3);
    EXPECT_EQ(LongElements(Variable("a1")), (std::vector<std::int32_t>{5, 5, 5}));
    EXPECT_EQ(LongElements(Variable("a2")), (std::vector<std::int32_t>{9, 9, 9}));
    EXPECT_EQ(abi::Get16(Variable("a1").data() + abi::hv::ArrayCurrent), -1) << "current element after a fetch";
}

TEST_F(ArrayFetchTest, ColumnsAndNamesPairUpToTheShorterList) {
    struct Case { int columns; std::vector<std::string> names; std::int32_t expected; };
    const std::vector<Case> cases = {
        {3, {"a1", "a2"}, 2},
        {2, {"a1", "a2", "missing", "also missing"}, 2},  // names beyond the columns are never read
        {0, {"a1"}, 0},
    };
    for (const Case& c : cases) {
        double_->setResult("dbnumcols", c.columns);
        Rows(1);
        EXPECT_EQ(Select("select *", c.names), c.expected) << c.columns << " columns, " << c.names.size() << " names";
        double_->reset();
        double_->setResult("dbresults", SUCCEED);
        double_->setResult("dbcoltype", SYBINT4);
        SetLongColumn(1, 5);
        SetLongColumn(2, 9);
        SetLongColumn(3, 1);
    }
}

TEST_F(ArrayFetchTest, QueryTextReachesTheServerInTwoPieces) {
    double_->setResult("dbnumcols", 1);
    Select("select 1", {"a1"});
    const std::string calls = Calls();
    const std::regex twoPieces(R"(dbcmd\(dbproc#\d+, "select "\)\ndbcmd\(dbproc#\d+, "1"\))");
    EXPECT_TRUE(std::regex_search(calls, twoPieces)) << "all but the last character, then the last one:\n" << calls;
    double_->reset();
    Select("x", {"a1"});
    EXPECT_EQ(CallCount("dbcmd"), 1) << "a one-character text is sent alone:\n" << Calls();
}

TEST_F(ArrayFetchTest, ComputeRowAddsItsValueToItsColumnAndFillersElsewhere) {
    double_->setResult("dbnumcols", 2);
    Rows(2);
    double_->pushResult("dbnextrow", 1);  // compute id 1
    double_->setResult("dbnumalts", 1);
    double_->setResult("dbaltcolid", 2);
    double_->setResult("dbalttype", SYBINT4);
    double_->setText("dbadata", "\x01\x01\x01\x01");
    double_->setResult("dbadlen", 4);
    ASSERT_EQ(Select("select a, b from t compute sum(b)", {"a1", "a2"}), 2);
    EXPECT_EQ(LongElements(Variable("a1")), (std::vector<std::int32_t>{5, 5, 0})) << "the filler in the other array";
    EXPECT_EQ(LongElements(Variable("a2")), (std::vector<std::int32_t>{9, 9, 0x01010101})) << "the sum under column 2";
}

TEST_F(ArrayFetchTest, FailedFetchInTheMiddleLeavesTheVariablesAlone) {
    double_->setResult("dbnumcols", 2);
    Rows(2);
    double_->pushResult("dbnextrow", FAIL);
    const tb::Handle old1 = DataOf("a1"), old2 = DataOf("a2");
    EXPECT_EQ(Select("select a, b from t", {"a1", "a2"}), -1);
    ExpectUntouched("a1", old1);
    ExpectUntouched("a2", old2);
    EXPECT_EQ(host.count(abi::HostService::SetVariable), 0u) << "nothing is written back";
    EXPECT_FALSE(AlertShown(query::kAlertNoMemoryWhileStoring)) << "a failed fetch is not a memory problem";
}

TEST_F(ArrayFetchTest, MemoryRunningOutWhileStoringShows1011AndFlushes) {
    double_->setResult("dbnumcols", 1);
    Rows(150);
    const tb::Handle old = DataOf("a1");
    failNthAllocation = 3;  // new data, room for rows 1-100, then room for rows 101-200
    EXPECT_EQ(Select("select a from t", {"a1"}), -1);
    EXPECT_TRUE(AlertShown(query::kAlertNoMemoryWhileStoring)) << "alert 1011 expected";
    EXPECT_EQ(CallCount("dbcancel"), 1) << "pending results are discarded (CancelOnFlush):\n" << Calls();
    EXPECT_EQ(CallCount("dbnextrow"), 101) << "the fetch stops at the row that could not be stored";
    ExpectUntouched("a1", old);
}

TEST_F(ArrayFetchTest, NoMemoryForNewDataShows1010AndFetchesNothing) {
    double_->setResult("dbnumcols", 1);
    Rows(3);
    failNthAllocation = 1;
    EXPECT_EQ(Select("select a from t", {"a1"}), -1);
    EXPECT_TRUE(AlertShown(query::kAlertNoMemoryForArray)) << "alert 1010 expected";
    EXPECT_EQ(CallCount("dbnextrow"), 0) << "no row is read";
    EXPECT_EQ(CallCount("dbcancel"), 1) << "the result is flushed";
}

TEST_F(ArrayFetchTest, TargetThatIsNoFillableArrayShows1055) {
    host.variables["n"] = testhost::LongValue(1);
    host.variables["pics"] = ArrayValue(ValueKind::OpaqueArray, 0, {});
    host.variables["noData"] = testhost::MakeValue(ValueKind::StringArray);  // a string array without data
    for (const char* name : {"n", "pics", "noData"}) {
        tb::ClearRecordedAlerts();
        double_->setResult("dbnumcols", 1);
        EXPECT_EQ(Select("select a from t", {name}), -1) << name;
        EXPECT_TRUE(AlertShown(query::kAlertNotAnArrayTarget)) << "alert 1055 for " << name;
    }
}

// A name the host knows no variable of is reported at the call, and the
// arrays before it keep what they held.
TEST_F(ArrayFetchTest, UnknownArrayReports1060AndFetchesNothing) {
    const tb::Handle before = DataOf("a1");
    double_->setResult("dbnumcols", 2);
    Rows(2);
    EXPECT_EQ(Select("select a, b from t", {"a1", "NoSuchArray"}), -1);
    EXPECT_TRUE(AlertShown(query::kMsgNoSuchHostObject)) << "message 1060 expected";
    EXPECT_EQ(CallCount("dbnextrow"), 0) << "no row is read";
    ExpectUntouched("a1", before);
}

TEST_F(ArrayFetchTest, RefusedArrayShows1012AndTheOthersAreWritten) {
    double_->setResult("dbnumcols", 2);
    Rows(1);
    int setCalls = 0;
    host.onCall = [&](std::int32_t service, std::uint8_t* block) {
        if (-service == static_cast<int>(abi::HostService::SetVariable) && ++setCalls == 1)
            host.refusedServices.insert(static_cast<int>(abi::HostService::SetVariable));
        else
            host.refusedServices.clear();
        static_cast<void>(block);
    };
    EXPECT_EQ(Select("select a, b from t", {"a1", "a2"}), 2);
    EXPECT_TRUE(AlertShown(query::kAlertHostRefusedArray)) << "alert 1012 expected";
    EXPECT_EQ(ArrayCount(Variable("a1")), 0) << "the refused array keeps its old value";
    EXPECT_EQ(LongElements(Variable("a2")), (std::vector<std::int32_t>{9})) << "the other array is written";
}

// An integer column's value is null exactly when DB-Library hands over no
// data, so its length is never asked for; a character column's is.
TEST_F(ArrayFetchTest, NullIntegersAreZeroWithoutAskingTheirLength) {
    double_->setResult("dbnumcols", 3);  // column 3 holds no data: null
    host.variables["a3"] = ArrayValue(ValueKind::LongArray, 0, std::vector<std::uint8_t>(4, 0));
    Rows(3);
    ASSERT_EQ(Select("select a, b, c from t", {"a1", "a2", "a3"}), 3);
    EXPECT_EQ(LongElements(Variable("a1")), (std::vector<std::int32_t>{5, 5, 5}));
    EXPECT_EQ(LongElements(Variable("a3")), (std::vector<std::int32_t>{0, 0, 0}));
    EXPECT_EQ(CallCount("dbdatlen"), 0);
}

TEST_F(ArrayFetchTest, StringAndBooleanArraysKeepTheirLayouts) {
    double_->setResult("dbnumcols", 2);
    double_->setResult("dbcoltype", SYBCHAR);
    SetColumn(1, "abcdefgh", 8);
    SetColumn(2, "1", 1);
    std::vector<std::uint8_t> stringData(2 + 6, 0);
    abi::Put16(stringData.data(), 6);  // strings of at most 5 characters
    host.variables["s"] = ArrayValue(ValueKind::StringArray, 0, stringData);
    host.variables["b"] = ArrayValue(ValueKind::BooleanArray, 0, {0});
    Rows(9);
    ASSERT_EQ(Select("select s, b from t", {"s", "b"}), 2);
    const std::vector<std::uint8_t> strings = ArrayData(Variable("s"));
    ASSERT_EQ(strings.size(), 2u + 10 * 6) << "size word, element 0 and nine elements";
    EXPECT_EQ(abi::Get16(strings.data()), 6) << "the size word is kept";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(strings.data() + 2 + 6 + 1), strings[2 + 6]), "abcde");
    const std::vector<std::uint8_t> bits = ArrayData(Variable("b"));
    ASSERT_EQ(bits.size(), 3u) << "nine booleans: two bytes of bits and a spare byte";
    EXPECT_EQ(bits[0], 0xFE) << "elements 1..7 set, element 0 clear";
    EXPECT_EQ(bits[1], 0x03) << "elements 8 and 9";
    EXPECT_EQ(ArrayCount(Variable("b")), 9);
    EXPECT_EQ(CallCount("dbdatlen"), 18) << "a character value's length is asked for";
}

TEST_F(ArrayFetchTest, ListedNamesAndRowLimitOfCommand90) {
    std::vector<std::uint8_t> names(2 + 3 * 8, 0);
    abi::Put16(names.data(), 8);
    auto putName = [&](int element, const std::string& name) {
        std::uint8_t* slot = names.data() + 2 + element * 8;
        slot[0] = static_cast<std::uint8_t>(name.size());
        std::memcpy(slot + 1, name.data(), name.size());
    };
    putName(1, "a1");
    putName(2, "a2");
    double_->setResult("dbnumcols", 2);
    Rows(25);
    context.options.rowLimit = 7;
    const HostValue nameArray = ArrayValue(ValueKind::StringArray, 2, names);
    // The array argument is the name array's HostValue itself.
    const std::int32_t result = [&] {
        std::vector<std::uint8_t> handleArg(4), textArg(6), limitArg(2);
        abi::Put32(handleArg.data(), connection);
        const std::string text = "select a, b from t";
        abi::Put16(textArg.data(), static_cast<std::int32_t>(text.size()));
        abi::Put32(textArg.data() + 2, tb::NewHandleFromBytes(text.data(), text.size()));
        abi::Put16(limitArg.data(), 10);
        HostValue arrayArg = nameArray;
        ArgumentPointers args{handleArg.data(), textArg.data(), arrayArg.data(), limitArg.data()};
        abi::ResultSlot slot{};
        DispatchCommand(context, kSelectIntoArraysLimit, args, args.data(), &slot);
        return slot.number;
    }();
    EXPECT_EQ(result, 2);
    EXPECT_EQ(ArrayCount(Variable("a1")), 10) << "the command's row limit applies to this call";
    EXPECT_EQ(context.options.rowLimit, 7) << "and the option is restored afterwards";
}

TEST(PackBooleanArrayTest, BytesBecomeBitsLeastSignificantFirst) {
    struct Case { std::vector<std::uint8_t> bytes; std::vector<std::uint8_t> packed; };
    const std::vector<Case> cases = {
        {{0, 1, 0, 1}, {0x0A, 0}},
        {{0, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {0xFE, 0x03, 0}},
        {{0, 0, 0, 0, 0, 0, 0, 0, 7}, {0x00, 0x01, 0}},
    };
    for (const Case& c : cases) {
        tb::OwnedHandle data(tb::NewHandleFromBytes(c.bytes.data(), c.bytes.size()));
        PackBooleanArray(data.get(), static_cast<std::int32_t>(c.bytes.size()) - 1);
        EXPECT_EQ(testhost::HandleBytes(data.get()), c.packed) << c.bytes.size() << " bytes";
    }
}

}  // namespace
}  // namespace kivo::querytest
