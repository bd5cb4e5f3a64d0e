// Storing prepared values and data handles into fields and variables, value
// types, SetOK and the integer reading of a method result.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "host_fake_host.h"
#include "plugin/host/BlockText.h"
#include "plugin/host/HostData.h"

namespace kivo::testhost {
namespace {

using abi::HostService;
using abi::ValueKind;

// Adds the two variable prefixes to the fixture. With them, "<>count" goes to the prefixed
// services under the name "count".
class ValuesTest : public HostBridgeTest {
protected:
    void SetUp() override {
        // The base runs first to install the fake host and build the tables.
        HostBridgeTest::SetUp();
        context.variablePrefix1 = "<>";
        context.variablePrefix2 = "::";
    }
};

// ---- StoreValue into fields ------------------------------------------------------

struct FieldStoreCase {
    // One row per field: `prepare` fills a fresh value, StoreValue sends it to the field, and
    // `check` reads the slots that the host kept.
    const char* field;
    std::function<void(HostValue&)> prepare;                 // the prepared payload
    std::function<void(const std::uint8_t* slots)> check;    // the field's slots afterwards
};

TEST_F(ValuesTest, StoreValuePutsEachTypeIntoItsSlot) {
    // Both handles are made up front, because the prepare and check steps capture them by
    // reference and must compare the same handle number.
    const tb::Handle text = tb::NewHandleFromBytes("memo", 4);
    const tb::Handle picture = tb::NewHandle(16);
    // No row sets a kind, so the field's own type has to decide which slot is filled and how wide
    // it is. For Kids, 70000 does not fit in 16 bits and 4464 arrives; Start uses the long slot
    // just as Id does.
    const FieldStoreCase cases[] = {
        {"Salary", [](HostValue& v) { abi::PutDouble(v.payload(), 12.75); },
         [](const std::uint8_t* s) { EXPECT_EQ(abi::GetDouble(s + hb::Real), 12.75); }},
        {"Notes",
         [&](HostValue& v) {
             // A prepared text is a 16-bit length with the handle two bytes after it.
             abi::Put16(v.payload(), 4);
             abi::Put32(v.payload() + 2, text);
         },
         [&](const std::uint8_t* s) {
             EXPECT_EQ(abi::Get16(s + hb::TextLength), 4);
             EXPECT_EQ(abi::GetU32(s + hb::DataHandle), text);
         }},
        {"Photo", [&](HostValue& v) { abi::Put32(v.payload() + 4, picture); },
         [&](const std::uint8_t* s) { EXPECT_EQ(abi::GetU32(s + hb::DataHandle), picture); }},
        {"Born",
         [](HostValue& v) {
             // Day, month and year are three 16-bit words at payload offsets 0, 2 and 4.
             abi::Put16(v.payload(), 31);
             abi::Put16(v.payload() + 2, 12);
             abi::Put16(v.payload() + 4, 1999);
         },
         [](const std::uint8_t* s) {
             EXPECT_EQ(abi::Get16(s + hb::DateDay), 31);
             EXPECT_EQ(abi::Get16(s + hb::DateMonth), 12);
             EXPECT_EQ(abi::Get16(s + hb::DateYear), 1999);
         }},
        {"Active", [](HostValue& v) { v.payload()[0] = 1; },
         [](const std::uint8_t* s) { EXPECT_EQ(abi::Get16(s + hb::Integer), 1) << "the boolean byte, widened"; }},
        {"Kids", [](HostValue& v) { abi::Put32(v.payload(), 70000); },
         [](const std::uint8_t* s) { EXPECT_EQ(abi::Get16(s + hb::Integer), 70000 - 65536) << "low 16 bits"; }},
        {"Id", [](HostValue& v) { abi::Put32(v.payload(), -123456); },
         [](const std::uint8_t* s) { EXPECT_EQ(abi::Get32(s + hb::Long), -123456); }},
        {"Start", [](HostValue& v) { abi::Put32(v.payload(), 3661); },
         [](const std::uint8_t* s) { EXPECT_EQ(abi::Get32(s + hb::Long), 3661); }},
    };
    // Each row starts with a new HostValue, so a payload left by the row before cannot make a
    // check pass.
    for (const FieldStoreCase& c : cases) {
        SCOPED_TRACE(c.field);
        HostValue prepared;
        c.prepare(prepared);
        EXPECT_TRUE(StoreValue(context, prepared, std::string("[People]") + c.field));
        c.check(Field(c.field).slots.data());
    }
}

TEST_F(ValuesTest, AlphaForAFieldIsCutAtEightyAlsoInTheCallersValue) {
    HostValue prepared;
    // 81 characters is the shortest text that has to be cut. The first payload byte is the length,
    // which both checks below read.
    PutStr(prepared.payload(), std::string(81, 'a'));
    ASSERT_TRUE(StoreValue(context, prepared, "[People]Name"));
    EXPECT_EQ(Field("Name").slots[hb::Alpha], 80) << "the field receives the first 80 characters";
    EXPECT_EQ(prepared.payload()[0], 80) << "the caller's value is cut too";
}

TEST_F(ValuesTest, StoreValueIntoAMissingOrRefusingFieldFails) {
    HostValue prepared;
    EXPECT_FALSE(StoreValue(context, prepared, "[People]Nope"));
    // Only the store is refused. The name [People]Id still resolves, so the failure comes from the
    // last step and not from the look-up as it did above.
    host.refusedServices.insert(static_cast<int>(HostService::SetFieldValue));
    EXPECT_FALSE(StoreValue(context, prepared, "[People]Id")) << "the host's error word decides";
}

// ---- StoreValue into variables -----------------------------------------------------

TEST_F(ValuesTest, StoreValueIntoScalarVariablesTakesTheVariablesKind) {
    // The variable must exist beforehand, since its kind decides how the prepared payload is
    // stored.
    host.variables["total"] = RealValue(0);
    HostValue prepared = RealValue(9.5);
    prepared.setKind(ValueKind::Undefined);  // whatever the preparer left there
    ASSERT_TRUE(StoreValue(context, prepared, "total"));
    EXPECT_EQ(Variable("total").kind(), KindCode(ValueKind::Real)) << "the kind byte is the variable's";
    EXPECT_EQ(abi::GetDouble(Variable("total").payload()), 9.5);

    // Stored under the bare name, without the prefix, which is how the host receives it.
    host.prefixedVariables["count"] = LongValue(0);
    HostValue number = LongValue(3);
    ASSERT_TRUE(StoreValue(context, number, "<>count")) << "prefixed names are routed as for reading";
    EXPECT_EQ(abi::Get32(host.prefixedVariables["count"].payload()), 3);
}

TEST_F(ValuesTest, StoreValueIntoAStringVariableMovesTheStringAndKeepsItsMaximum) {
    host.variables["s"] = StringValue("old", 40);
    HostValue prepared;
    // The prepared value is given no maximum, so the 40 checked below can only come from the
    // variable itself.
    PutStr(prepared.payload(), "new text");
    ASSERT_TRUE(StoreValue(context, prepared, "s"));
    const HostValue& stored = Variable("s");
    EXPECT_EQ(abi::Get16(stored.data() + hv::StringMax), 40) << "the variable's own maximum length";
    EXPECT_EQ(StrAt(stored.data() + hv::StringText), "new text") << "the string moves from offset 2 to 4";
}

TEST_F(ValuesTest, StoreValueAppendsToArraysAndRefusesPictureArrays) {
    // The count is 0 although the data handle already holds four bytes; the append has to raise
    // the count to 1.
    host.variables["longs"] = ArrayValue(ValueKind::LongArray, 0, {0, 0, 0, 0});
    HostValue number = LongValue(5);
    ASSERT_TRUE(StoreValue(context, number, "longs"));
    EXPECT_EQ(ArrayCount(Variable("longs")), 1) << "an array target gets a new last element";

    host.variables["pictures"] = ArrayValue(ValueKind::PictureArray, 0, {});
    // Taken after the store into "longs", so that only the calls made for the picture array are
    // measured.
    const auto before = host.calls.size();
    HostValue picture;
    EXPECT_FALSE(StoreValue(context, picture, "pictures")) << "a picture array takes no value";
    // The one store counted is the earlier one into "longs".
    EXPECT_EQ(host.count(HostService::SetVariable), 1u) << "nothing is stored into the picture array";
    EXPECT_EQ(host.calls.size(), before + 1) << "only the look-up reaches the host";

    HostValue any;
    // The host refuses to read the name, so StoreValue gives up instead of creating the variable.
    EXPECT_FALSE(StoreValue(context, any, "nothing")) << "an unknown variable stores nothing";
}

// ---- GetValueType ---------------------------------------------------------------------

TEST_F(ValuesTest, ValueTypeOfFieldsVariablesAndUnknownNames) {
    host.variables["t"] = TextValue("x");
    // The offset keeps variable kinds apart from field type codes such as the 3 below.
    EXPECT_EQ(GetValueType(context, "t"), 1002) << "a text variable is 1000 + its kind";
    EXPECT_EQ(GetValueType(context, "[People]Photo"), 3) << "a field gives its type code";
    // The same -1 stands for an unknown variable and an unknown field.
    EXPECT_EQ(GetValueType(context, "unknown"), -1);
    EXPECT_EQ(GetValueType(context, "[People]Unknown"), -1);
}

// ---- GetValueData / StoreData -----------------------------------------------------------

TEST_F(ValuesTest, ValueDataOfTextsAndPictures) {
    // The handle has 13 bytes but the length slot says 4. The expected length is 4, so a text
    // field's length comes from the slot and not from the handle.
    const tb::Handle notes = tb::NewHandleFromBytes("note and more", 13);
    abi::Put16(Field("Notes").slots.data() + hb::TextLength, 4);
    abi::Put32(Field("Notes").slots.data() + hb::DataHandle, notes);
    const tb::Handle photo = tb::NewHandle(10);
    abi::Put32(Field("Photo").slots.data() + hb::DataHandle, photo);
    host.variables["t"] = TextValue("hello");
    HostValue picture = MakeValue(ValueKind::Picture);
    const tb::Handle pictureData = tb::NewHandle(33);
    abi::Put32(picture.data() + hv::DataHandle, pictureData);
    // The copy in the map holds the same handle number, so GetValueData must return pictureData
    // itself.
    host.variables["p"] = picture;
    host.variables["l"] = LongValue(1);

    // Name and "l" exist but hold no data handle: they give a null handle with status 0. Only
    // names that cannot be found give an error status, and it differs between fields and
    // variables.
    const struct {
        const char* name;
        tb::Handle handle;
        std::int32_t length;
        std::int16_t status;
    } cases[] = {
        {"[People]Notes", notes, 4, 0},
        {"[People]Photo", photo, 10, 0},   // length = the handle's size
        {"[People]Name", tb::kNullHandle, 0, 0},
        {"[People]Nope", tb::kNullHandle, 0, kNoSuchField},
        {"t", abi::GetU32(Variable("t").data() + hv::TextHandle), 5, 0},
        {"p", pictureData, 33, 0},
        {"l", tb::kNullHandle, 0, 0},
        {"nothing", tb::kNullHandle, 0, kNoSuchVariable},
    };
    for (const auto& c : cases) {
        const ValueData data = GetValueData(context, c.name);
        EXPECT_EQ(data.status, c.status) << c.name;
        EXPECT_EQ(data.handle, c.handle) << c.name;
        EXPECT_EQ(data.length, c.length) << c.name;
    }
}

TEST_F(ValuesTest, StoreDataHandsTheHandleToTextAndPictureTargets) {
    // Larger than 16 bits on purpose: a text length slot keeps only 70000 - 65536 = 4464, while a
    // picture variable keeps the full number.
    const tb::Handle data = tb::NewHandle(70000);
    EXPECT_EQ(StoreData(context, data, 70000, "[People]Notes"), 0);
    EXPECT_EQ(abi::GetU32(Field("Notes").slots.data() + hb::DataHandle), data);
    EXPECT_EQ(abi::Get16(Field("Notes").slots.data() + hb::TextLength), static_cast<std::int16_t>(70000 & 0xFFFF))
        << "the text length slot gets the low 16 bits of the size";
    // The field exists, yet the status is the same as for a missing one.
    EXPECT_EQ(StoreData(context, data, 8, "[People]Name"), kNoSuchField) << "an alpha field takes no data";
    EXPECT_EQ(StoreData(context, data, 8, "[People]Nope"), kNoSuchField);
    EXPECT_EQ(StoreData(context, data, 8, "nothing"), kNoSuchVariable);

    // Created first, because StoreData does not create variables: "nothing" has just failed for
    // that reason.
    host.variables["t"] = TextValue("");
    EXPECT_EQ(StoreData(context, data, 12, "t"), 0);
    EXPECT_EQ(abi::GetU32(Variable("t").data() + hv::TextHandle), data);
    EXPECT_EQ(abi::Get16(Variable("t").data() + hv::TextLength), 12);
    // The last logged call is the store itself, and its replace byte was taken as the bridge sent
    // it.
    EXPECT_EQ(host.calls.back().replace, 1) << "the data handle is replaced";

    host.variables["p"] = MakeValue(ValueKind::Picture);
    EXPECT_EQ(StoreData(context, data, 70000, "p"), 0);
    EXPECT_EQ(abi::GetU32(Variable("p").data() + hv::DataHandle), data);
    EXPECT_EQ(abi::Get32(Variable("p").data() + hv::PictureSize), 70000) << "a picture's size is 32 bits";

    // Replaces the whole set with the two storing services. Look-ups still work, so the targets
    // are found and the status tells a refused store from a missing name.
    host.refusedServices = {static_cast<int>(HostService::SetVariable), static_cast<int>(HostService::SetFieldValue)};
    EXPECT_EQ(StoreData(context, data, 4, "t"), kHostRefusedValue);
    EXPECT_EQ(StoreData(context, data, 4, "[People]Photo"), kHostRefusedValue);
}

// ---- SetOK and ValueAsInteger -------------------------------------------------------------

TEST_F(ValuesTest, SetOkWritesTheLongVariableOk) {
    // No variable named OK exists yet; the store creates it.
    SetOK(context, 1);
    // Asserted, because Variable() throws when the name is missing.
    ASSERT_EQ(host.variables.count("OK"), 1u);
    EXPECT_EQ(Variable("OK").kind(), KindCode(ValueKind::LongInteger));
    EXPECT_EQ(abi::Get32(Variable("OK").payload()), 1);
    EXPECT_EQ(host.calls.back().replace, 1);
}

// Needs no fixture: the function gets the bytes of a value and no context, so no host is called.
TEST(ValueAsIntegerTest, ReadsRealsBooleansAndLongs) {
    // Reals are cut toward zero: 2.9 gives 2, and -2.9 gives -2 where rounding down would give -3.
    // A text is not parsed, so "7" gives 0, as does an undefined value.
    const struct {
        HostValue value;
        std::int32_t expected;
    } cases[] = {
        {RealValue(2.9), 2},   {RealValue(-2.9), -2},  {LongValue(-5), -5},
        {[] { HostValue v = MakeValue(ValueKind::Boolean); v.payload()[0] = 1; return v; }(), 1},
        {TextValue("7"), 0},   {MakeValue(ValueKind::Undefined), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValueAsInteger(c.value.data()), c.expected) << "kind " << int(c.value.kind());
}

}  // namespace
}  // namespace kivo::testhost
