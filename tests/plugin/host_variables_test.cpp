// Host variables and arrays: prefix routing, kinds and transfer types,
// clearing and appending array elements, and values as text.
#include <gtest/gtest.h>

#include <cstring>

#include "host_fake_host.h"
#include "param_names.h"
#include "plugin/host/BlockText.h"
#include "plugin/host/HostArrays.h"
#include "plugin/host/HostVariables.h"
#include "plugin/host/ValueText.h"

namespace kivo::testhost {
namespace {

using abi::HostService;
using abi::ValueKind;

// Sets two prefixes for the tests below. A test that needs others overwrites them in its own body,
// which works because the functions under test get the context with every call.
class VariablesTest : public HostBridgeTest {
protected:
    void SetUp() override {
        // The base set-up runs first, so nothing it does to the context can overwrite the prefixes
        // set here.
        HostBridgeTest::SetUp();
        context.variablePrefix1 = "<>";
        context.variablePrefix2 = "::";
    }
    // The payload of a prepared value holding `text` as a length-prefixed string.
    static HostValue AlphaPayload(const std::string& text) {
        // Only the payload is filled. AppendArrayElement is given a payload pointer and no kind,
        // so it has to take the element type from the array.
        HostValue value;
        PutStr(value.payload(), text);
        return value;
    }
    // Counts writes through the plain service only; a write to a prefixed name goes to
    // SetPrefixedVariable and would not show up here.
    std::size_t SetVariableCalls() const { return host.count(HostService::SetVariable); }
    // Needs at least one recorded call, since back() on an empty list is undefined. The reference
    // is meant for immediate use, because the next host call can move the list.
    const HostCall& LastCall() const { return host.calls.back(); }
};

// ---- prefix routing -----------------------------------------------------------------

struct RoutingCase {
    const char* what;
    std::string prefix1, prefix2, name;
    // Selects the expected pair of services: the prefixed get and set when true, the plain ones
    // when false.
    bool prefixed;
    std::string nameAtHost;
};

class PrefixRoutingTest : public VariablesTest, public ::testing::WithParamInterface<RoutingCase> {};

// Runs each row once as a read and once as a write, because both directions must route the name
// the same way and restore it in the block afterwards.
TEST_P(PrefixRoutingTest, NameReachesTheRightServiceAndComesBackWhole) {
    const RoutingCase& c = GetParam();
    context.variablePrefix1 = c.prefix1;
    context.variablePrefix2 = c.prefix2;
    HostValue value;
    // The block's pointer field takes a 32-bit number, so the value's buffer is passed as a
    // reference instead of an address. The reference is declared after the value and outside the
    // loop: it serves both passes and is released before the buffer goes away.
    const tb::ScopedRef valueRef(value.data());
    for (const bool get : {true, false}) {
        // Drops the record of the previous pass, so that calls[0] belongs to this one and a size
        // of 1 proves that a single host call was made.
        host.calls.clear();
        // A new block for each pass, so a name restored by the read cannot hide a write that fails
        // to restore it.
        HostBlock block;
        SetBlockName(block, c.name);
        abi::Put32(block.data() + hb::Pointer, valueRef.get());
        get ? GetVariable(context, block) : SetVariable(context, block);
        ASSERT_EQ(host.calls.size(), 1u);
        const HostService expected = get ? (c.prefixed ? HostService::GetPrefixedVariable : HostService::GetVariable)
                                         : (c.prefixed ? HostService::SetPrefixedVariable : HostService::SetVariable);
        // The host receives a service as its negated number, hence the minus sign.
        EXPECT_EQ(host.calls[0].selector, -static_cast<int>(expected)) << "name " << c.name;
        EXPECT_EQ(host.calls[0].name, c.nameAtHost) << "the host sees the name without its prefix";
        EXPECT_EQ(BlockName(block), c.name) << "the caller's block has the full name again";
    }
}

// An empty prefix matches every name and removes nothing: "::x" fails the test for "<>", then
// matches the empty second prefix and keeps its colons. In the last row both prefixes fit "<>xy";
// trying the first one first cuts two characters and leaves "xy", where the longer second one
// would leave "y".
INSTANTIATE_TEST_SUITE_P(
    Prefixes, PrefixRoutingTest,
    ::testing::Values(RoutingCase{"first prefix", "<>", "::", "<>total", true, "total"},
                      RoutingCase{"second prefix", "<>", "::", "::total", true, "total"},
                      RoutingCase{"no prefix", "<>", "::", "total", false, "total"},
                      RoutingCase{"shorter than the prefix", "<>", "::", "<", false, "<"},
                      RoutingCase{"only the first character matches", "<>", "::", "<total", false, "<total"},
                      RoutingCase{"an empty prefix matches all", "", "::", "total", true, "total"},
                      RoutingCase{"empty second prefix", "<>", "", "::x", true, "::x"},
                      RoutingCase{"the first prefix wins", "<>", "<>x", "<>xy", true, "xy"}),
    kivotest::NamedBy<&RoutingCase::what>());

TEST_F(VariablesTest, PrefixedVariablesAreReadFromThePrefixedService) {
    // The variable exists in the prefixed store alone, so a kind or text found for it can only
    // have come through the prefixed service. The two reads use different prefixes and still reach
    // the same variable.
    host.prefixedVariables["count"] = LongValue(12);
    EXPECT_EQ(GetVariableKind(context, "<>count"), KindCode(ValueKind::LongInteger));
    EXPECT_EQ(GetValueAsText(context, "::count", 0), "12");
    EXPECT_EQ(GetVariableKind(context, "count"), KindCode(ValueKind::Undefined))
        << "without the prefix the plain service is asked and knows no such variable";
}

TEST(VariablesWithoutHostTest, NoHostEntryReadsAsUndefined) {
    // A default context has no host to call, so both functions must answer by themselves. The -1
    // is the same answer that a kind without a transfer type gets.
    PluginContext context;
    EXPECT_EQ(GetVariableKind(context, "anything"), KindCode(ValueKind::Undefined));
    EXPECT_EQ(GetTransferType(context, "anything"), -1);
}

// ---- transfer types ------------------------------------------------------------------

TEST_F(VariablesTest, TransferTypeFollowsVariableKindAndFieldType) {
    // An array kind gives the same number as its scalar kind, and 16-bit and 32-bit integer arrays
    // share 9. Note that 0 is a valid type, for strings, so a caller has to test for -1 and not
    // for zero.
    const struct {
        ValueKind kind;
        int transfer;
    } kinds[] = {{ValueKind::Real, 1},         {ValueKind::RealArray, 1},   {ValueKind::Text, 2},
                 {ValueKind::TextArray, 2},    {ValueKind::Date, 4},        {ValueKind::DateArray, 4},
                 {ValueKind::Boolean, 6},      {ValueKind::BooleanArray, 6}, {ValueKind::LongInteger, 9},
                 {ValueKind::IntegerArray, 9}, {ValueKind::LongArray, 9},   {ValueKind::Picture, 3},
                 {ValueKind::PictureArray, 3}, {ValueKind::Time, 11},       {ValueKind::StringArray, 0},
                 {ValueKind::String, 0},       {ValueKind::OpaqueArray, -1}, {ValueKind::Blob, -1}};
    for (const auto& row : kinds) {
        // The same name is used for each row, so the lookup must read the kind afresh; a
        // remembered kind would fail on the second differing row.
        host.variables["v"] = MakeValue(row.kind);
        EXPECT_EQ(GetTransferType(context, "v"), row.transfer) << "variable kind " << int(KindCode(row.kind));
    }
    // A name written as [Table]Field is resolved as a field, another name as a variable. An
    // unknown field and an unknown variable both give -1.
    const struct {
        const char* name;
        int transfer;
    } targets[] = {{"[People]Kids", 9},  {"[People]Name", 0}, {"[People]Start", 11},
                   {"[People]Photo", 3}, {"[People]Nope", -1}, {"nothing", -1}};
    for (const auto& row : targets) EXPECT_EQ(GetTransferType(context, row.name), row.transfer) << row.name;
}

// ---- ClearArray ---------------------------------------------------------------------

TEST_F(VariablesTest, ClearArrayKeepsElementZeroAndEmptiesTheArray) {
    // The data has one slot more than the count, for element 0: (3 + 1) * 4 = 16 bytes. Read as
    // little-endian longs they are 9, 1, 2 and 3, and the last argument makes element 2 the
    // current one.
    host.variables["longs"] = ArrayValue(ValueKind::LongArray, 3, {9, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}, 2);
    ClearArray(context, "longs");
    const HostValue& cleared = Variable("longs");
    EXPECT_EQ(ArrayCount(cleared), 0);
    EXPECT_EQ(abi::Get16(cleared.data() + hv::ArrayCurrent), 0) << "the current element goes back to 0";
    EXPECT_EQ(ArrayData(cleared), (std::vector<std::uint8_t>{9, 0, 0, 0})) << "only element 0 is kept";
    EXPECT_EQ(LastCall().replace, 1) << "the array is written back with the replace flag set";

    // The size word 4 says that an element takes four bytes: length 3 and "abc" for element 0,
    // then length 2 and "xy" for element 1. Clearing keeps 2 + 4 = 6 bytes. Without the size word
    // the array could not be extended later.
    std::vector<std::uint8_t> strings{4, 0, 3, 'a', 'b', 'c', 2, 'x', 'y', 0, 0};
    host.variables["strings"] = ArrayValue(ValueKind::StringArray, 1, strings);
    ClearArray(context, "strings");
    EXPECT_EQ(ArrayData(Variable("strings")), (std::vector<std::uint8_t>{4, 0, 3, 'a', 'b', 'c'}))
        << "a string array keeps its size word and element 0";
}

TEST_F(VariablesTest, ClearArrayRefusesWhatItCannotClear) {
    host.variables["l"] = LongValue(1);
    ClearArray(context, "l");
    EXPECT_TRUE(AlertShown(1056)) << "a variable that is not an array shows alert 1056";

    // MakeValue sets the kind but attaches no data, which is a different state from an empty
    // array: that one still has its element 0.
    HostValue noData = MakeValue(ValueKind::LongArray);
    host.variables["nodata"] = noData;
    ClearArray(context, "nodata");
    EXPECT_TRUE(AlertShown(1041)) << "an array without data shows alert 1041";

    host.variables["longs"] = ArrayValue(ValueKind::LongArray, 2, std::vector<std::uint8_t>(12, 7));
    // Armed after the array has been built, so that the first allocation to be counted is the one
    // made by ClearArray.
    tb::testing::FailNthAllocation(1);
    ClearArray(context, "longs");
    // Zero turns the failure off again before the checks, which may allocate themselves.
    tb::testing::FailNthAllocation(0);
    EXPECT_TRUE(AlertShown(1042)) << "no memory for the kept element shows alert 1042";
    EXPECT_EQ(ArrayCount(Variable("longs")), 2) << "a failed clear leaves the array as it was";
    // Covers all three refusals above, as the call record is not cleared between them.
    EXPECT_EQ(SetVariableCalls(), 0u) << "nothing is written back after an alert";
}

// ---- AppendArrayElement --------------------------------------------------------------

TEST_F(VariablesTest, EmptyArrayReadsNullAndGetsElementOne) {
    // A count of 0 still comes with four bytes of data, the slot of element 0.
    host.variables["longs"] = ArrayValue(ValueKind::LongArray, 0, {0, 0, 0, 0});
    // Element number 0 asks for the current element. With none the text is "null", while a
    // variable that does not exist gives an empty text.
    EXPECT_EQ(GetValueAsText(context, "longs", 0), "null") << "no element and no current element";
    HostValue value = LongValue(77);
    // The new element goes to index count + 1, here 1, right behind element 0. The count is raised
    // with it.
    ASSERT_TRUE(AppendArrayElement(context, "longs", value.payload()));
    EXPECT_EQ(ArrayCount(Variable("longs")), 1);
    EXPECT_EQ(ArrayData(Variable("longs")), (std::vector<std::uint8_t>{0, 0, 0, 0, 77, 0, 0, 0}));
    EXPECT_EQ(LastCall().replace, 0) << "an array extended in place is written with replace flag 0";
    EXPECT_EQ(GetValueAsText(context, "longs", 1), "77");
}

TEST_F(VariablesTest, BooleanArrayGrowsIntoANewByteThatIsClearedFirst) {
    // 7 elements in byte 0; byte 1 holds left-over bits that element 8 must not inherit.
    host.variables["flags"] = ArrayValue(ValueKind::BooleanArray, 7, {0xAA, 0xFF});
    // A Boolean element is taken from the first payload byte. The buffers have the full payload
    // size because the function gets a bare pointer and no length.
    std::uint8_t no[kPayloadSize] = {0};
    std::uint8_t yes[kPayloadSize] = {1};
    ASSERT_TRUE(AppendArrayElement(context, "flags", no));
    EXPECT_EQ(ArrayData(Variable("flags")), (std::vector<std::uint8_t>{0xAA, 0x00}))
        << "element 8 is bit 0 of the second byte, which is cleared before use";
    // Element 9 lies in byte 9 / 8 = 1 at bit 9 % 8 = 1, so the byte becomes 0x02. It is not
    // cleared again, or element 8 would be lost whenever it was set.
    ASSERT_TRUE(AppendArrayElement(context, "flags", yes));
    EXPECT_EQ(ArrayData(Variable("flags")), (std::vector<std::uint8_t>{0xAA, 0x02})) << "element 9 is bit 1";
    EXPECT_EQ(ArrayCount(Variable("flags")), 9);
    EXPECT_EQ(GetValueAsText(context, "flags", 9), "1");
    EXPECT_EQ(GetValueAsText(context, "flags", 8), "0");
    // Element 7 is the top bit of 0xAA; reading 1 shows that appending left the earlier byte
    // alone.
    EXPECT_EQ(GetValueAsText(context, "flags", 7), "1");
}

TEST_F(VariablesTest, StringElementLongerThanTheArraysStringsIsCut) {
    // The size word plus element 0, with no further elements. The size of 21 counts the length
    // byte, which leaves room for 20 characters.
    std::vector<std::uint8_t> data(2 + 21, 0);
    abi::Put16(data.data(), 21);
    host.variables["names"] = ArrayValue(ValueKind::StringArray, 0, data);
    HostValue value = AlphaPayload(std::string(30, 'q'));
    ASSERT_TRUE(AppendArrayElement(context, "names", value.payload()));
    // A caller that appends the same payload to another array afterwards passes on the shortened
    // string.
    EXPECT_EQ(value.payload()[0], 20) << "the payload's length byte is shortened in place";
    const auto stored = ArrayData(Variable("names"));
    ASSERT_EQ(stored.size(), 2u + 2 * 21);
    // Element 1 starts behind the size word and element 0, at offset 2 + 21 = 23, and opens with
    // its length byte.
    EXPECT_EQ(stored[2 + 21], 20) << "an element of size 21 holds 20 characters";
    EXPECT_EQ(GetValueAsText(context, "names", 1), std::string(20, 'q'));
}

TEST_F(VariablesTest, RealElementsPassThroughTheHostInEightByteMode) {
    context.realIs10Bytes = false;
    host.variables["reals"] = ArrayValue(ValueKind::RealArray, 0, std::vector<std::uint8_t>(8, 0));
    HostValue value = RealValue(2.5);
    ASSERT_TRUE(AppendArrayElement(context, "reals", value.payload()));
    EXPECT_EQ(host.count(HostService::DoubleToReal), 1u);
    // A copy that is not const, because the next step reverses bytes in it; the array in the host
    // stays as it is.
    auto stored = ArrayData(Variable("reals"));
    ASSERT_EQ(stored.size(), 16u) << "8-byte elements";
    ReverseReal(stored.data() + 8);  // the fake host's real is the reversed double
    EXPECT_EQ(abi::GetDouble(stored.data() + 8), 2.5) << "the element holds the host's real";
    EXPECT_EQ(GetValueAsText(context, "reals", 1), "2.50") << "read back through HostRealToDouble";
    // Reading converts once and appending converted once: the payload holds a native double, and
    // only the stored element has the host's form.
    EXPECT_EQ(host.count(HostService::RealToDouble), 1u);
}

TEST_F(VariablesTest, RealElementsAreNativeInTenByteMode) {
    context.realIs10Bytes = true;
    // Element 0 takes ten bytes in this mode. The element size comes from the context and not from
    // the array, so the data must be built to match realIs10Bytes.
    host.variables["reals"] = ArrayValue(ValueKind::RealArray, 0, std::vector<std::uint8_t>(10, 0));
    HostValue value = RealValue(-1.25);
    ASSERT_TRUE(AppendArrayElement(context, "reals", value.payload()));
    const auto stored = ArrayData(Variable("reals"));
    ASSERT_EQ(stored.size(), 20u) << "10-byte elements";
    EXPECT_EQ(abi::GetDouble(stored.data() + 10), -1.25) << "the first 8 bytes hold the double";
    EXPECT_EQ(GetValueAsText(context, "reals", 1), "-1.25");
    // Neither count can be negative, so a sum of zero means that both are zero.
    EXPECT_EQ(host.count(HostService::DoubleToReal) + host.count(HostService::RealToDouble), 0u)
        << "no host conversion with 10-byte reals";
}

TEST_F(VariablesTest, AppendRefusesWithoutDataOrMemory) {
    host.variables["nodata"] = MakeValue(ValueKind::LongArray);
    HostValue value = LongValue(1);
    EXPECT_FALSE(AppendArrayElement(context, "nodata", value.payload()));
    EXPECT_TRUE(AlertShown(1041));

    host.variables["longs"] = ArrayValue(ValueKind::LongArray, 0, {0, 0, 0, 0});
    // Only the growth of the array's data is made to fail. The false result tells the caller,
    // besides the alert, that the element was not added.
    tb::testing::FailNthAllocation(1);
    EXPECT_FALSE(AppendArrayElement(context, "longs", value.payload()));
    tb::testing::FailNthAllocation(0);
    EXPECT_TRUE(AlertShown(1042));
    EXPECT_EQ(ArrayCount(Variable("longs")), 0) << "the array is unchanged";
}

// ---- values as text -------------------------------------------------------------------

TEST_F(VariablesTest, ValuesAsTextByKind) {
    context.options.dateOrder = "DMY";
    const std::uint8_t shortsBytes[] = {0, 0, 0xFE, 0xFF};  // element 1 = -2
    // A text element takes six bytes, a 2-byte length followed by a 4-byte handle, so twelve bytes
    // hold elements 0 and 1. Element 1 starts at offset 6.
    HostValue texts = ArrayValue(ValueKind::TextArray, 1, std::vector<std::uint8_t>(12, 0));
    {
        const tb::Handle text = tb::NewHandleFromBytes("second", 6);
        const tb::Handle data = abi::GetU32(texts.data() + hv::ArrayHandle);
        // The lock keeps the array's data in place while raw pointers into it are used. The text's
        // handle is allocated before it, and the enclosing braces release it before the array is
        // stored.
        const tb::HandleLock lock(data);
        abi::Put16(lock.data() + 6, 6);
        abi::Put32(lock.data() + 8, text);
    }
    std::vector<std::uint8_t> strings(2 + 3 * 4, 0);
    abi::Put16(strings.data(), 4);
    // Puts length 3 and "xyz" into element 2, at offset 2 + 2 * 4 = 10. Elements 0 and 1 stay
    // empty, so finding "xyz" proves that the current element was used.
    std::memcpy(strings.data() + 2 + 2 * 4, "\x03" "xyz", 4);
    // Dates are stored as day, month and year in 16-bit words: the bytes of element 1 in "dates"
    // read 31, 12 and 0x07CF = 1999.
    host.variables = {
        {"r", RealValue(1234.5)},
        {"t", TextValue("hello")},
        {"long text", TextValue(std::string(300, 'w'))},
        {"d", DateValue(5, 1, 1999)},
        {"no date", DateValue(0, 0, 0)},
        {"b", [] { HostValue v = MakeValue(ValueKind::Boolean); v.payload()[0] = 1; return v; }()},
        {"l", LongValue(-42)},
        {"tm", [] { HostValue v = MakeValue(ValueKind::Time); abi::Put32(v.payload(), 3600); return v; }()},
        {"s", StringValue("abc", 40)},
        {"pic", MakeValue(ValueKind::Picture)},
        {"shorts", ArrayValue(ValueKind::IntegerArray, 1, {std::begin(shortsBytes), std::end(shortsBytes)})},
        {"dates", ArrayValue(ValueKind::DateArray, 1, {0, 0, 0, 0, 0, 0, 31, 0, 12, 0, 0xCF, 0x07})},
        {"texts", texts},
        {"strings", ArrayValue(ValueKind::StringArray, 2, strings, 2)},
    };
    // The element number matters for arrays only; scalar rows pass 0. Text is cut at 255
    // characters, and a zero date, a picture and an unknown name all give an empty string.
    const struct {
        const char* name;
        std::int32_t element;
        std::string expected;
    } cases[] = {
        {"r", 0, "1234.50"},  // the host's decimal comma becomes a point
        {"t", 0, "hello"},
        {"long text", 0, std::string(255, 'w')},
        {"d", 0, "5/1/1999"},
        {"no date", 0, ""},
        {"b", 0, "1"},
        {"l", 0, "-42"},
        {"tm", 0, "time 3600/f0"},  // the host formats times, format 0
        {"s", 0, "abc"},
        {"pic", 0, ""},
        {"shorts", 1, "-2"},        // sign-extended
        {"dates", 1, "31/12/1999"},
        {"texts", 1, "second"},
        {"strings", 0, "xyz"},      // element 0 asks for the current element (2)
        {"nothing", 0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(GetValueAsText(context, c.name, c.element), c.expected) << c.name;
}

TEST_F(VariablesTest, DateTextFollowsDateOrder) {
    // The order is read without regard to case, and the year may stand in the middle. Day and
    // month are written without leading zeros.
    const struct {
        const char* order;
        std::string expected;
    } cases[] = {{"MDY", "1/5/1999"}, {"mdy", "1/5/1999"}, {"ymd", "1999/1/5"},
                 {"ydm", "1999/5/1"}, {"dmy", "5/1/1999"}, {"dym", "5/1999/1"}};
    for (const auto& c : cases) {
        context.options.dateOrder = c.order;
        EXPECT_EQ(DateToText(context, 5, 1, 1999), c.expected) << "order " << c.order;
    }
    // Runs with the last order of the table still set; the zero date is recognised before any part
    // is written, so no "0/0/0" appears.
    EXPECT_EQ(DateToText(context, 0, 0, 0), "") << "the zero date has no text";
}

TEST_F(VariablesTest, FieldsAsTextByType) {
    context.options.dateOrder = "MDY";
    PutAlphaText(Field("Name").slots.data(), "Ann");
    abi::PutDouble(Field("Salary").slots.data() + hb::Real, 1234.5);
    // The length decides how much of a text field is used, not the size of its handle: 4 of the 13
    // bytes give "note".
    abi::Put16(Field("Notes").slots.data() + hb::TextLength, 4);
    abi::Put32(Field("Notes").slots.data() + hb::DataHandle, tb::NewHandleFromBytes("note and more", 13));
    abi::Put16(Field("Born").slots.data() + hb::DateDay, 5);
    abi::Put16(Field("Born").slots.data() + hb::DateMonth, 1);
    abi::Put16(Field("Born").slots.data() + hb::DateYear, 1999);
    abi::Put16(Field("Active").slots.data() + hb::Integer, 1);
    abi::Put16(Field("Kids").slots.data() + hb::Integer, 3);
    abi::Put32(Field("Id").slots.data() + hb::Long, 7);
    abi::Put32(Field("Start").slots.data() + hb::Long, 60);
    // Fields are filled by name above but asked for by number here. Integer, long and time fields
    // go through the host's formatter with format 1, unlike the time variable, which uses format
    // 0; the Boolean is written directly from its integer slot.
    const struct {
        std::int16_t field;
        std::string expected;
    } cases[] = {{1, "Ann"},          {2, "1234.50"},       {3, "note"},          {4, ""},  {5, "1/5/1999"},
                 {6, "1"},            {7, "int 3/f1"},      {8, "long 7/f1"},     {9, "time 60/f1"},
                 {10, ""}};
    for (const auto& c : cases) EXPECT_EQ(GetFieldAsText(context, 1, c.field), c.expected) << "field " << c.field;
}

TEST_F(VariablesTest, DecimalCommaSparesTheSecondByteOfTwoByteCharacters) {
    std::string text = "1,5";
    DecimalCommaToPoint(context, text);
    EXPECT_EQ(text, "1.5");
    // The comma after 0x82 is an ordinary comma in a one-byte script, but the second half of a
    // character when 0x82 is a lead byte.
    std::string twoByte = "\x82,1,5";
    context.twoByteScript = false;
    // The conversion changes its argument in place, so the first check works on a copy and leaves
    // the text whole for the second.
    std::string copy = twoByte;
    DecimalCommaToPoint(context, copy);
    EXPECT_EQ(copy, "\x82.1.5") << "a one-byte script converts every comma";
    context.twoByteScript = true;
    DecimalCommaToPoint(context, twoByte);
    EXPECT_EQ(twoByte, "\x82,1.5") << "the byte after a lead byte belongs to its character";
}

}  // namespace
}  // namespace kivo::testhost
