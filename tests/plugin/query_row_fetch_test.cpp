// Row fetch into bound host objects (commands 8, 10, 9) against dbdouble:
// the column order, field targets, every variable kind, unbound columns and
// memory running out while appending.
#include <cstring>
#include <functional>
#include <regex>
#include <string>

#include "plugin/dblib/QueryMessages.h"
#include "plugin/host/ValueConversion.h"
#include "query_test_support.h"

namespace kivo::querytest {
namespace {

using abi::ValueKind;
using testhost::AlertShown;
using testhost::ArrayCount;
using testhost::ArrayData;
using testhost::ArrayValue;
namespace hb = abi::hb;
namespace hv = abi::hv;

// The order of use is fixed: the results command first, then the bindings for that result, then
// one next-row command for each row.
constexpr int kResults = 8, kNextRow = 9, kBind = 10;
// The conversion takes the room at its target as a 16-bit number, hence the cast of the payload
// size.
constexpr auto kPayloadSpace = static_cast<std::int16_t>(kPayloadSize);

using abi::FieldType;
// ConvertServerValue takes the host type as a plain 16-bit number, while the tables below name it
// by its enumerator.
constexpr std::int16_t Target(FieldType type) { return static_cast<std::int16_t>(type); }

// Leaves the connection in the state a fetch needs: a current result that has rows and an empty
// set of bindings. The tests then script the columns, bind host objects and fetch.
class RowFetchTest : public QueryTest {
protected:
    void SetUp() override {
        QueryTest::SetUp();
        double_->setResult("dbresults", SUCCEED);
        double_->setResult("dbrows", SUCCEED);
        ASSERT_EQ(Run(kResults, {Handle{connection}}), SUCCEED);
        // A result set this way answers every later call, so the tests can fetch as many rows as
        // they like. A reset of the double removes it, and it must then be set again before the
        // next fetch.
        double_->setResult("dbnextrow", REG_ROW);
    }
    void Bind(int column, const std::string& name) {
        // A failed ASSERT leaves only this helper and not the calling test, so the test goes on
        // after the failure is recorded.
        ASSERT_EQ(Run(kBind, {Handle{connection}, Integer{static_cast<std::int16_t>(column)}, Str{name}}), 1)
            << "binding column " << column << " to " << name;
    }
    // One column of type `type` holding `bytes`, fetched into `name`.
    void FetchOne(const std::string& name, int type, const void* bytes, int length) {
        double_->setResult("dbnumcols", 1);
        double_->setResult("dbcoltype", type);
        // Without bytes the column is left as it was. To get a null the caller must reset the
        // double first, or data from an earlier fetch would still be there.
        if (bytes != nullptr) SetColumn(1, bytes, length);  // none: null
        // The column number is always 1, so each call replaces the binding made by the call before
        // it.
        Bind(1, name);
        ASSERT_EQ(Run(kNextRow, {Handle{connection}}), REG_ROW);
    }
    std::string FieldAlpha(const std::string& field) {
        // Text is stored with its length in the first byte of the slot and the characters after
        // it.
        const auto& slots = Field(field).slots;
        return std::string(reinterpret_cast<const char*>(slots.data() + hb::Alpha + 1), slots[hb::Alpha]);
    }
};

// Columns are transferred from the last to the first. With both bound to v, the 9 from column 2 is
// stored first and the 5 from column 1 then replaces it.
TEST_F(RowFetchTest, LastColumnFirstSoTheLowerColumnWins) {
    double_->setResult("dbnumcols", 2);
    double_->setResult("dbcoltype", SYBINT4);
    SetLongColumn(1, 5);
    SetLongColumn(2, 9);
    host.variables["v"] = testhost::LongValue(0);
    Bind(1, "v");
    Bind(2, "v");
    ASSERT_EQ(Run(kNextRow, {Handle{connection}}), REG_ROW);
    EXPECT_EQ(abi::Get32(Variable("v").payload()), 5) << "column 1 is written last";
    const std::string calls = Calls();
    // The class [^] matches any character, line breaks included, so the pattern can span several
    // lines of the log; a dot would stop at the end of a line.
    EXPECT_TRUE(std::regex_search(calls, std::regex(R"(dbcoltype\(dbproc#\d+, 2\)[^]*dbcoltype\(dbproc#\d+, 1\))")))
        << "column 2 before column 1:\n" << calls;
}

TEST_F(RowFetchTest, OnlyColumnsTheResultHasAndOnlyBoundOnes) {
    double_->setResult("dbnumcols", 5);
    double_->setResult("dbcoltype", SYBINT4);
    host.variables["v"] = testhost::LongValue(0);
    // Binding column 5 first makes the list longer than the result fetched later, with empty
    // entries in between that the fetch has to skip.
    Bind(5, "v");  // entries 1..4 stay empty
    Bind(2, "v");
    // The reset clears only the scripted library. The bindings belong to the connection and
    // survive it, so the fetch meets a list of five entries and a result of three columns.
    double_->reset();
    double_->setResult("dbnumcols", 3);
    double_->setResult("dbcoltype", SYBINT4);
    double_->setResult("dbnextrow", REG_ROW);
    SetLongColumn(2, 7);
    ASSERT_EQ(Run(kNextRow, {Handle{connection}}), REG_ROW);
    // Columns 1 and 3 are not bound and column 5 is beyond the result, so the type is asked for
    // only once.
    EXPECT_EQ(CallCount("dbcoltype"), 1) << "only column 2 is bound within the 3 columns:\n" << Calls();
    EXPECT_EQ(abi::Get32(Variable("v").payload()), 7);
}

TEST_F(RowFetchTest, FieldTargetsUseTheirTypesSlot) {
    const std::string longText(120, 'x');
    FetchOne("[People]Name", SYBCHAR, longText.data(), static_cast<int>(longText.size()));
    EXPECT_EQ(FieldAlpha("Name"), std::string(80, 'x')) << "an alpha field keeps 80 characters";
    // The field starts at 99 so that the 0 read below must come from the fetch. A null clears the
    // target; it doesn't leave the old value in place.
    abi::Put32(Field("Id").slots.data() + hb::Long, 99);
    double_->reset();  // a null value: DB-Library hands over no data
    double_->setResult("dbnextrow", REG_ROW);
    FetchOne("[People]Id", SYBINT4, nullptr, 0);
    EXPECT_EQ(abi::Get32(Field("Id").slots.data() + hb::Long), 0) << "null into a long integer field";
    const double salary = 1234.5;
    FetchOne("[People]Salary", SYBFLT8, &salary, sizeof salary);
    EXPECT_EQ(abi::GetDouble(Field("Salary").slots.data() + hb::Real), salary);
}

TEST_F(RowFetchTest, EveryVariableKindReceivesItsForm) {
    const std::int32_t answer = 42;
    const double half = 2.5;
    // 70000 does not fit in 16 bits. The integer array keeps the low half, 70000 - 65536 = 4464,
    // and no message is expected.
    const std::int32_t big = 70000;
    // The first number counts days from 1 January 1900. A hundred years of 365 days and 24 leap
    // days make 36524, which is 1 January 2000.
    const DBDATETIME y2k{36524, 0};
    // A string array starts with two bytes for the size of an element, here 6: one length byte and
    // five characters. Then comes element 0, which exists even when the count is 0.
    std::vector<std::uint8_t> strings(2 + 6, 0);
    abi::Put16(strings.data(), 6);
    host.variables["long"] = testhost::LongValue(0);
    host.variables["real"] = testhost::RealValue(0);
    host.variables["flag"] = testhost::MakeValue(ValueKind::Boolean);
    // The variable holds at most 5 characters, so "abcdefgh" is stored as "abcde".
    host.variables["str"] = testhost::StringValue("", 5);
    host.variables["text"] = testhost::TextValue("");
    host.variables["date"] = testhost::DateValue(0, 0, 0);
    // A count of 3 needs 16 bytes, because element 0 takes four bytes besides elements 1 to 3.
    host.variables["longs"] = ArrayValue(ValueKind::LongArray, 3, std::vector<std::uint8_t>(16, 0));
    host.variables["ints"] = ArrayValue(ValueKind::IntegerArray, 0, std::vector<std::uint8_t>(2, 0));
    host.variables["strs"] = ArrayValue(ValueKind::StringArray, 0, strings);
    // Boolean elements are single bits. Element 0 is bit 0 of the first byte, so the appended
    // element 1 shows up as 0x02.
    host.variables["flags"] = ArrayValue(ValueKind::BooleanArray, 0, {0});

    struct Case {
        std::string name;
        int type;
        const void* bytes;
        int length;
        std::function<void(const HostValue&)> check;
    };
    const std::vector<Case> cases = {
        {"long", SYBINT4, &answer, 4, [](const HostValue& v) { EXPECT_EQ(abi::Get32(v.payload()), 42); }},
        {"real", SYBFLT8, &half, 8, [](const HostValue& v) { EXPECT_EQ(abi::GetDouble(v.payload()), 2.5); }},
        {"flag", SYBINT4, &answer, 4, [](const HostValue& v) { EXPECT_EQ(v.payload()[0], 1); }},
        {"str", SYBCHAR, "abcdefgh", 8,
         [](const HostValue& v) {
             EXPECT_EQ(std::string(reinterpret_cast<const char*>(v.data() + hv::StringText + 1), v.data()[hv::StringText]),
                       "abcde");
         }},
        {"text", SYBCHAR, "hello", 5,
         [](const HostValue& v) {
             EXPECT_EQ(abi::Get16(v.data() + hv::TextLength), 5);
             // A text variable holds only a length and a handle; the characters are in the memory
             // the handle refers to.
             const auto bytes = testhost::HandleBytes(abi::GetU32(v.data() + hv::TextHandle));
             EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "hello");
         }},
        {"date", SYBDATETIME, &y2k, 8,
         [](const HostValue& v) {
             EXPECT_EQ(abi::Get16(v.data() + hv::DateDay), 1);
             EXPECT_EQ(abi::Get16(v.data() + hv::DateMonth), 1);
             EXPECT_EQ(abi::Get16(v.data() + hv::DateYear), 2000);
         }},
        {"longs", SYBINT4, &answer, 4,
         [](const HostValue& v) {
             ASSERT_EQ(ArrayCount(v), 4) << "a fourth element";
             // Element 4 starts at byte 4 * 4 = 16, just past the 16 bytes the array had before
             // the fetch.
             EXPECT_EQ(abi::Get32(ArrayData(v).data() + 4 * 4), 42);
         }},
        {"ints", SYBINT4, &big, 4,
         [](const HostValue& v) { EXPECT_EQ(abi::Get16(ArrayData(v).data() + 2), static_cast<std::int16_t>(70000)); }},
        {"strs", SYBCHAR, "abcdefgh", 8,
         [](const HostValue& v) {
             const auto data = ArrayData(v);
             // The appended element 1 starts at byte 2 + 6 = 8 with its length, and its characters
             // follow from byte 9.
             EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data() + 2 + 6 + 1), data[2 + 6]), "abcde");
         }},
        {"flags", SYBINT4, &answer, 4, [](const HostValue& v) { EXPECT_EQ(ArrayData(v)[0] & 0x02, 0x02); }},
    };
    for (const Case& c : cases) {
        // The checks run inside helpers and lambdas, so the variable's name is added to each
        // failure to show which case it came from.
        SCOPED_TRACE("variable " + c.name);
        FetchOne(c.name, c.type, c.bytes, c.length);
        c.check(Variable(c.name));
    }
}

// Every bound value is stored with the bytes the general conversion writes,
// for each server type (with a value and null) into each target a column can
// be bound to: variables, array elements and fields.
TEST_F(RowFetchTest, BoundValuesHaveTheGeneralConversionsBytes) {
    // A negative value shows whether the sign survives when two bytes are widened to a larger
    // target.
    const std::int16_t minusTwo = -2;
    const std::int32_t big = 70000;
    const float realValue = 2.5F;
    const double flt = -1234.5;
    // Money is a count of ten-thousandths split into a high and a low half, so this is 1234.5678;
    // the short form below, 25000, is 2.5.
    const DBMONEY money{0, 12345678};
    const DBMONEY4 money4{25000};
    // The time part counts 1/300 seconds. 3661 seconds are 01:01:01, and 299 more ticks stop just
    // short of the next second, so rounding up would show.
    const DBDATETIME dateTime{36524, 300 * 3661 + 299};
    // The short form counts days and minutes: day 36163 is 5 January 1999, and 30 minutes make it
    // half past midnight.
    const DBDATETIME4 dateTime4{36163, 30};
    // SYBINT1 has no sign. 200 is above 127, so reading it as a signed byte would give -56.
    const std::uint8_t tiny = 200, bit = 1;
    const std::uint8_t binary[] = {0xAB, 0xCD};
    struct Source {
        int type;
        const void* bytes;
        int length;
    };
    // Text appears both as letters and as "123", since a numeric target can take a number from the
    // second but not from the first.
    const Source sources[] = {
        {SYBINT1, &tiny, 1},       {SYBBIT, &bit, 1},           {SYBINT2, &minusTwo, 2},
        {SYBINT4, &big, 4},        {SYBREAL, &realValue, 4},    {SYBFLT8, &flt, 8},
        {SYBMONEY, &money, 8},     {SYBMONEY4, &money4, 4},     {SYBDATETIME, &dateTime, 8},
        {SYBDATETIME4, &dateTime4, 4}, {SYBCHAR, "abcdefgh", 8}, {SYBVARCHAR, "xy", 2},
        {SYBBINARY, binary, 2},    {SYBCHAR, "123", 3},
    };
    // Variables: the whole value as the host gets it back.
    const struct {
        const char* name;
        HostValue initial;
        // The host type each variable kind is converted as. Both string variables use Alpha and
        // differ only in the room they offer.
        std::int16_t hostType;
    } variables[] = {
        {"long", testhost::LongValue(5), Target(FieldType::LongInteger)},
        {"real", testhost::RealValue(1.5), Target(FieldType::Real)},
        {"flag", testhost::MakeValue(ValueKind::Boolean), Target(FieldType::Boolean)},
        {"time", testhost::MakeValue(ValueKind::Time), Target(FieldType::Time)},
        {"date", testhost::DateValue(1, 2, 2003), Target(FieldType::Date)},
        {"picture", testhost::MakeValue(ValueKind::Picture), Target(FieldType::Picture)},
        {"short", testhost::StringValue("old", 5), Target(FieldType::Alpha)},
        {"wide", testhost::StringValue("", 80), Target(FieldType::Alpha)},
    };
    // Array variables: the one element appended.
    std::vector<std::uint8_t> strings(2 + 6, 0);
    abi::Put16(strings.data(), 6);
    const struct {
        const char* name;
        ValueKind kind;
        std::vector<std::uint8_t> data;
        // The size of one element, by which the array must grow, and the number of bytes compared
        // at its end.
        std::int16_t elementSize;
        std::int16_t hostType;
    } arrays[] = {
        {"longs", ValueKind::LongArray, std::vector<std::uint8_t>(4, 0), 4, Target(FieldType::LongInteger)},
        {"ints", ValueKind::IntegerArray, std::vector<std::uint8_t>(2, 0), 2, Target(FieldType::Integer)},
        {"dates", ValueKind::DateArray, std::vector<std::uint8_t>(6, 0), 6, Target(FieldType::Date)},
        {"strs", ValueKind::StringArray, strings, 6, Target(FieldType::Alpha)},
    };
    // Fields: the slot of the field's type.
    const struct {
        const char* field;
        // Several fields share a slot, such as Active and Kids, or Id and Start. What is written
        // there depends on the field's type.
        std::size_t slot;
        std::int16_t space;
    } fields[] = {{"Name", hb::Alpha, 81}, {"Salary", hb::Real, 8}, {"Born", hb::DateDay, 6}, {"Active", hb::Integer, 2},
                  {"Kids", hb::Integer, 2}, {"Id", hb::Long, 4},    {"Start", hb::Long, 4}};

    // The 14 sources, each with a value and as null, go into 19 targets, which makes 532 fetches.
    for (const Source& source : sources) {
        for (const bool null : {false, true}) {
            // Null is passed as no pointer and length 0, the same form FetchOne takes to leave the
            // column without data.
            const auto* bytes = null ? nullptr : static_cast<const std::uint8_t*>(source.bytes);
            const std::int32_t length = null ? 0 : source.length;
            const auto type = static_cast<std::int16_t>(source.type);
            const std::string what = "server type " + std::to_string(source.type) + (null ? " null" : "");
            for (const auto& v : variables) {
                SCOPED_TRACE(what + " into variable " + v.name);
                host.variables[v.name] = v.initial;
                // The expected value starts as a copy of the same initial value, so bytes that the
                // conversion leaves alone agree on both sides.
                HostValue expected = v.initial;
                const bool isString = v.initial.kind() == KindCode(ValueKind::String);
                // A string is converted from its length byte on, and its room is the maximum plus
                // that byte: 5 + 1 = 6 for "short". The other kinds use the payload with its full
                // size.
                std::uint8_t* payload = isString ? expected.data() + hv::StringText : expected.payload();
                const auto space = isString ? static_cast<std::int16_t>(abi::Get16(expected.data() + hv::StringMax) + 1)
                                            : kPayloadSpace;
                ASSERT_TRUE(ConvertServerValue(context, type, bytes, length, v.hostType, payload, space));
                // The previous column data must go before a null is fetched. This also removes the
                // dbnextrow answer, which is why the next line sets it again.
                double_->reset();
                double_->setResult("dbnextrow", REG_ROW);
                FetchOne(v.name, source.type, bytes, length);
                // Comparing the whole value covers its kind and the bytes around the payload too,
                // so a write outside the intended place would be noticed.
                EXPECT_EQ(std::memcmp(Variable(v.name).data(), expected.data(), abi::kHostValueSize), 0);
            }
            for (const auto& a : arrays) {
                SCOPED_TRACE(what + " into array " + a.name);
                host.variables[a.name] = ArrayValue(a.kind, 0, a.data);
                std::vector<std::uint8_t> expected(kPayloadSize, 0);
                // Strings must be cut to the element's size, since the array has no more room per
                // element. The other kinds may use the whole scratch buffer, of which only the
                // element's bytes are compared.
                const std::int16_t space = a.kind == ValueKind::StringArray ? a.elementSize : kPayloadSpace;
                ASSERT_TRUE(ConvertServerValue(context, type, bytes, length, a.hostType, expected.data(), space));
                double_->reset();
                double_->setResult("dbnextrow", REG_ROW);
                FetchOne(a.name, source.type, bytes, length);
                ASSERT_EQ(ArrayCount(Variable(a.name)), 1);
                const std::vector<std::uint8_t> data = ArrayData(Variable(a.name));
                // The array must grow by exactly one element: "longs" from 4 to 8 bytes, "strs"
                // from 8 to 14.
                ASSERT_EQ(data.size(), a.data.size() + static_cast<std::size_t>(a.elementSize));
                EXPECT_TRUE(std::equal(data.end() - a.elementSize, data.end(), expected.begin()));
            }
            for (const auto& f : fields) {
                SCOPED_TRACE(what + " into field " + f.field);
                std::vector<std::uint8_t> expected(abi::kHostBlockSize, 0);
                // The conversion writes at the same offset as in the real block, so both sides can
                // be compared at the same positions. The type comes from the field itself and not
                // from the table above.
                ASSERT_TRUE(ConvertServerValue(context, type, bytes, length, Field(f.field).type, expected.data() + f.slot,
                                               f.space));
                double_->reset();
                double_->setResult("dbnextrow", REG_ROW);
                FetchOne(std::string("[People]") + f.field, source.type, bytes, length);
                const auto& slots = Field(f.field).slots;
                // Nothing here sets the field back between sources, while the expected block
                // starts as zeros. Bytes left over from an earlier value would therefore make this
                // fail.
                EXPECT_TRUE(std::equal(slots.begin() + static_cast<std::ptrdiff_t>(f.slot),
                                       slots.begin() + static_cast<std::ptrdiff_t>(f.slot) + f.space,
                                       expected.begin() + static_cast<std::ptrdiff_t>(f.slot)));
            }
        }
    }
    // Alerts are not cleared inside the loops, so this one check covers all the fetches above.
    EXPECT_FALSE(AlertShown(1007)) << "every server type above is handled";
}

TEST_F(RowFetchTest, ComputeRowStillTransfersTheBoundColumns) {
    double_->setResult("dbnumcols", 1);
    double_->setResult("dbcoltype", SYBINT4);
    SetLongColumn(1, 3);
    host.variables["v"] = testhost::LongValue(0);
    Bind(1, "v");
    // This answer is queued for a single call and is used ahead of the REG_ROW set in SetUp. A
    // positive code from dbnextrow is the id of a compute row.
    double_->pushResult("dbnextrow", 1);
    EXPECT_EQ(Run(kNextRow, {Handle{connection}}), 1) << "the compute id comes back";
    EXPECT_EQ(abi::Get32(Variable("v").payload()), 3);
}

TEST_F(RowFetchTest, NoMemoryWhileAppendingShows1042AndKeepsTheArray) {
    host.variables["longs"] = ArrayValue(ValueKind::LongArray, 3, std::vector<std::uint8_t>(16, 0));
    double_->setResult("dbnumcols", 1);
    double_->setResult("dbcoltype", SYBINT4);
    SetLongColumn(1, 8);
    Bind(1, "longs");
    // The failure is set only after the binding is made, so it strikes when the array grows during
    // the fetch.
    failNthAllocation = 1;
    // The failed append is reported by the alert alone: the command still returns the code of the
    // row, so its result does not show that a value was lost.
    ASSERT_EQ(Run(kNextRow, {Handle{connection}}), REG_ROW);
    EXPECT_TRUE(AlertShown(1042)) << "alert 1042 expected";
    EXPECT_EQ(ArrayCount(Variable("longs")), 3) << "the array is unchanged";
}

}  // namespace
}  // namespace kivo::querytest
