// A small in-memory host for the host-bridge tests: a few tables with one
// current record, variables and arrays kept as HostValue bytes, and a log of
// every service call. It answers services by the HostBlock offsets only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "kivo/HostAbi.h"
#include "plugin/core/PluginContext.h"
#include "plugin/host/HostValue.h"
#include "toolbox/Alerts.h"
#include "toolbox/Memory.h"

namespace kivo::testhost {

namespace hb = abi::hb;
namespace hv = abi::hv;

// Each refusal writes this one value over the 0 that FakeHost puts in the error word first, so a
// test can tell refused from answered but not why.
inline constexpr std::int16_t kRefused = 1;  // the fake host's error word
// Half-open byte range of the block, up to but not including the flag word. Field reads and writes
// copy the whole range whatever the field's type, so no per-type code is needed here.
inline constexpr std::size_t kSlotsBegin = hb::Real;
inline constexpr std::size_t kSlotsEnd = hb::RecordFlag;

// A field has no number of its own: its place in FakeTable::fields, counted from 1, is its number.
struct FakeField {
    std::string name;
    std::int16_t type = 0;
    // Goes out in Result2, and only for GetFieldProperties.
    std::int32_t alphaLength = 0;
    // Sized and indexed like a host block, so a test reads `slots.data() + hb::Real` with the same
    // offsets the bridge uses.
    std::array<std::uint8_t, abi::kHostBlockSize> slots{};  // value slots of the current record
};

// Table n is tables[n - 1] in the host state, so the order in which tables are pushed fixes the
// numbers the tests use.
struct FakeTable {
    std::string name;
    std::vector<FakeField> fields;
};

// One service call as the host saw it on entry.
struct HostCall {
    std::int32_t selector;  // as passed: the negated service number
    std::string name;       // the name slot
    // Taken before the answer: a first AddToSet shows 0 here even though the reply puts a
    // reference into the same slot.
    std::uint32_t pointer;  // offset 266
    std::uint8_t replace;   // offset 398
    std::int16_t recordFlag;  // offset 400
};

struct FakeHostState {
    std::vector<FakeTable> tables;
    std::map<std::string, HostValue> variables;          // services 19 and 20
    std::map<std::string, HostValue> prefixedVariables;  // services 125 and 126 (names without prefix)
    // Positive service numbers; FakeHost negates the selector before looking here. A refused call
    // is still logged and still runs onCall.
    std::set<int> refusedServices;                       // answered with an error
    std::vector<HostCall> calls;
    std::string createdTableName;
    // A copy of the list handle's bytes, so a test can read them after the call without needing
    // the handle.
    std::vector<std::uint8_t> createdTableDefs;
    // Handed out when AddToSet arrives with a zero pointer. It does not advance by itself.
    std::uint32_t nextSetReference = 0x5E7;
    // May change the block. Table and field numbers it writes are seen by the answer, but the
    // error word is cleared afterwards, so use refusedServices to make a call fail.
    std::function<void(std::int32_t, std::uint8_t*)> onCall;  // runs before the answer

    // Compares with the negated number because the log keeps selectors as passed. Refused calls
    // count too.
    std::size_t count(abi::HostService service) const {
        return static_cast<std::size_t>(std::count_if(calls.begin(), calls.end(), [service](const HostCall& c) {
            return c.selector == -static_cast<std::int32_t>(service);
        }));
    }
};

// The host entry receives only a selector and a block, so its state has to come through this
// global. FakeHost dereferences it unchecked: it must be set before the first service call.
inline FakeHostState* gFakeHost = nullptr;

// The slot is a length byte followed by the characters, with no terminator: 6 and then "People".
inline std::string NameIn(const std::uint8_t* block) {
    return std::string(reinterpret_cast<const char*>(block + hb::Name + 1), block[hb::Name]);
}

// The length is a single byte, so a name must not exceed 255 characters. Bytes left over from a
// longer earlier name stay in the slot, but NameIn stops at the length.
inline void PutName(std::uint8_t* block, const std::string& name) {
    block[hb::Name] = static_cast<std::uint8_t>(name.size());
    std::memcpy(block + hb::Name + 1, name.data(), name.size());
}

inline void PutAlphaText(std::uint8_t* block, const std::string& text) {
    block[hb::Alpha] = static_cast<std::uint8_t>(text.size());
    std::memcpy(block + hb::Alpha + 1, text.data(), text.size());
}

// The fake host's 8-byte real: a double with its bytes reversed.
inline void ReverseReal(std::uint8_t* slot) { std::reverse(slot, slot + 8); }

// Numbers count from 1: table 1, field 2 is tables[0].fields[1]. Zero, negative and too large
// numbers give nullptr. The pointer leads into the live vector, so adding fields can invalidate
// it.
inline FakeField* FindFakeField(FakeHostState& host, std::int16_t table, std::int16_t field) {
    if (table < 1 || table > static_cast<int>(host.tables.size())) return nullptr;
    auto& fields = host.tables[static_cast<std::size_t>(table - 1)].fields;
    if (field < 1 || field > static_cast<int>(fields.size())) return nullptr;
    return &fields[static_cast<std::size_t>(field - 1)];
}

// Splits at the first ']'. For "[People]Kids" that is index 7, so the table name is the 6
// characters from index 1 and the field name is the rest; the reply is table 1, field 7.
inline void ResolveReference(FakeHostState& host, std::uint8_t* block) {
    const std::string reference = NameIn(block);
    const auto close = reference.find(']');
    // Cleared before parsing, so a reference that fails below leaves 0 and 0 instead of numbers
    // already in the block.
    abi::Put16(block + hb::Table, 0);
    abi::Put16(block + hb::Field, 0);
    if (reference.empty() || reference[0] != '[' || close == std::string::npos) {
        abi::Put16(block + hb::Error, kRefused);
        return;
    }
    const std::string tableName = reference.substr(1, close - 1);
    const std::string fieldName = reference.substr(close + 1);
    for (std::size_t t = 0; t < host.tables.size(); ++t) {
        if (host.tables[t].name != tableName) continue;
        for (std::size_t f = 0; f < host.tables[t].fields.size(); ++f) {
            if (host.tables[t].fields[f].name != fieldName) continue;
            abi::Put16(block + hb::Table, static_cast<std::int32_t>(t + 1));
            abi::Put16(block + hb::Field, static_cast<std::int32_t>(f + 1));
            return;
        }
    }
    // Reached for an unknown table as well as for an unknown field of a known table. Names must
    // match exactly, including case.
    abi::Put16(block + hb::Error, kRefused);
}

// Takes the type from Result and the format from Result2. Apart from reals, the known types end in
// the format number, so a test can see which one was passed: long 5 with format 2 gives "long
// 5/f2".
inline std::string ValueText(const std::uint8_t* block) {
    char text[80];
    const auto type = static_cast<abi::FieldType>(abi::Get32(block + hb::Result));
    const int format = abi::Get32(block + hb::Result2);
    switch (type) {
        // Two decimals and no format suffix: 12.5 becomes "12,50".
        case abi::FieldType::Real: {  // a European host: decimal comma
            std::snprintf(text, sizeof text, "%.2f", abi::GetDouble(block + hb::Real));
            std::replace(text, text + std::strlen(text), '.', ',');
            break;
        }
        case abi::FieldType::Date:
            std::snprintf(text, sizeof text, "%d.%d.%d/f%d", abi::Get16(block + hb::DateDay),
                          abi::Get16(block + hb::DateMonth), abi::Get16(block + hb::DateYear), format);
            break;
        case abi::FieldType::Integer:
            std::snprintf(text, sizeof text, "int %d/f%d", abi::Get16(block + hb::Integer), format);
            break;
        case abi::FieldType::LongInteger:
            std::snprintf(text, sizeof text, "long %d/f%d", abi::Get32(block + hb::Long), format);
            break;
        case abi::FieldType::Time:
            std::snprintf(text, sizeof text, "time %d/f%d", abi::Get32(block + hb::Long), format);
            break;
        // Other types give a question mark, and the error word stays 0.
        default: std::snprintf(text, sizeof text, "?"); break;
    }
    return text;
}

// The pointer slot refers to the caller's value buffer. A get copies the stored value into it, a
// set copies from it; both move kHostValueSize bytes, so the buffer must be that large. Handles
// inside a value are copied as numbers, so both sides then name the same data.
inline void AnswerVariable(std::map<std::string, HostValue>& variables, bool get, std::uint8_t* block) {
    auto* value = static_cast<std::uint8_t*>(tb::AddressFromRef(abi::GetU32(block + hb::Pointer)));
    if (value == nullptr) {
        abi::Put16(block + hb::Error, kRefused);
        return;
    }
    const std::string name = NameIn(block);
    if (get) {
        const auto found = variables.find(name);
        // A get does not create the variable; an unknown name is an error.
        if (found == variables.end()) {
            abi::Put16(block + hb::Error, kRefused);
            return;
        }
        std::memcpy(value, found->second.data(), abi::kHostValueSize);
    } else {
        // operator[] adds a missing name, so a set succeeds for a variable that did not exist.
        std::memcpy(variables[name].data(), value, abi::kHostValueSize);
    }
}

// The host entry: services are answered from *gFakeHost.
inline void FakeHost(std::int32_t negatedService, std::uint8_t* block) {
    FakeHostState& host = *gFakeHost;
    // Logged first, because onCall and the answer may overwrite the name and pointer slots.
    host.calls.push_back({negatedService, NameIn(block), abi::GetU32(block + hb::Pointer), block[hb::Replace],
                          abi::Get16(block + hb::RecordFlag)});
    if (host.onCall) host.onCall(negatedService, block);
    // Cleared after onCall and before any answer, so the cases below need to write the word only
    // when they refuse.
    abi::Put16(block + hb::Error, 0);
    // Returns without touching other slots: whatever the caller or onCall left in them goes back
    // together with the error.
    if (host.refusedServices.count(-negatedService) != 0) {
        abi::Put16(block + hb::Error, kRefused);
        return;
    }
    // Read after onCall, so numbers changed by the hook take effect.
    const std::int16_t table = abi::Get16(block + hb::Table);
    const std::int16_t fieldNumber = abi::Get16(block + hb::Field);
    using S = abi::HostService;
    switch (static_cast<S>(-negatedService)) {
        case S::CountTables: abi::Put32(block + hb::Result, static_cast<std::int64_t>(host.tables.size())); break;
        case S::CountFields:
            if (table < 1 || table > static_cast<int>(host.tables.size())) {
                abi::Put16(block + hb::Error, kRefused);
                break;
            }
            abi::Put32(block + hb::Result,
                       static_cast<std::int64_t>(host.tables[static_cast<std::size_t>(table - 1)].fields.size()));
            break;
        case S::GetTableName:
            if (table < 1 || table > static_cast<int>(host.tables.size())) {
                abi::Put16(block + hb::Error, kRefused);
                break;
            }
            PutName(block, host.tables[static_cast<std::size_t>(table - 1)].name);
            break;
        case S::GetFieldProperties:
        case S::GetFieldValue:
        case S::SetFieldValue: {
            FakeField* field = FindFakeField(host, table, fieldNumber);
            if (field == nullptr) {
                abi::Put16(block + hb::Error, kRefused);
                break;
            }
            // The type is reported for all three field services, including a store.
            abi::Put32(block + hb::Result, field->type);
            if (-negatedService == static_cast<int>(S::GetFieldProperties)) {
                PutName(block, field->name);
                abi::Put32(block + hb::Result2, field->alphaLength);
            } else if (-negatedService == static_cast<int>(S::GetFieldValue)) {
                std::copy(field->slots.begin() + kSlotsBegin, field->slots.begin() + kSlotsEnd, block + kSlotsBegin);
            } else {
                // Stored whole, so the field also takes over slots that its type does not use.
                std::copy(block + kSlotsBegin, block + kSlotsEnd, field->slots.begin() + kSlotsBegin);
            }
            break;
        }
        case S::ResolveFieldName: ResolveReference(host, block); break;
        case S::GetVariable: AnswerVariable(host.variables, true, block); break;
        case S::SetVariable: AnswerVariable(host.variables, false, block); break;
        case S::GetPrefixedVariable: AnswerVariable(host.prefixedVariables, true, block); break;
        case S::SetPrefixedVariable: AnswerVariable(host.prefixedVariables, false, block); break;
        // The text is complete in a string before the alpha slot is written, so the value is no
        // longer being read at that point.
        case S::ValueToText: PutAlphaText(block, ValueText(block)); break;
        case S::RealToDouble:
        // One operation serves both directions, since reversing eight bytes twice restores them. A
        // conversion left out by the caller shows up as a wrong number.
        case S::DoubleToReal: ReverseReal(block + hb::Real); break;
        // Depends on the table number, so the result shows which table was asked for: table 1
        // gives 4001.
        case S::GetRecordNumber: abi::Put32(block + hb::RecordNumber, 4000 + table); break;
        case S::AddToSet:
            // A nonzero reference is left as it came, so later additions get their own reference
            // back.
            if (abi::GetU32(block + hb::Pointer) == 0) abi::Put32(block + hb::Pointer, host.nextSetReference);
            break;
        // The braces are needed: the locals have initialisers, and the later case labels may not
        // jump past them.
        case S::CreateTable: {
            host.createdTableName = NameIn(block);
            const tb::Handle list = abi::GetU32(block + hb::Pointer);
            const tb::HandleLock lock(list);
            host.createdTableDefs.assign(lock.data(), lock.data() + tb::GetHandleSize(list));
            break;
        }
        case S::CreateRecord:
        case S::SaveRecord:
        case S::CreateSet:
        case S::UseSet:
        case S::ClearSet:
        // These succeed without any effect; only the call log shows that they happened.
        case S::RowTick: break;
        // A service without a case above is refused, so code that starts using a new one needs a
        // case here.
        default: abi::Put16(block + hb::Error, kRefused); break;
    }
}

// ---- building host data ----------------------------------------------------------

inline HostValue MakeValue(abi::ValueKind kind) {
    HostValue value;
    value.setKind(kind);
    return value;
}

inline HostValue LongValue(std::int32_t number) {
    HostValue value = MakeValue(abi::ValueKind::LongInteger);
    abi::Put32(value.payload(), number);
    return value;
}

inline HostValue RealValue(double number) {
    HostValue value = MakeValue(abi::ValueKind::Real);
    abi::PutDouble(value.payload(), number);
    return value;
}

// The value holds only a 16-bit length and a handle; the characters live in a newly made handle.
inline HostValue TextValue(const std::string& text) {
    HostValue value = MakeValue(abi::ValueKind::Text);
    abi::Put16(value.data() + hv::TextLength, static_cast<std::int32_t>(text.size()));
    abi::Put32(value.data() + hv::TextHandle, tb::NewHandleFromBytes(text.data(), text.size()));
    return value;
}

inline HostValue DateValue(std::int16_t day, std::int16_t month, std::int16_t year) {
    HostValue value = MakeValue(abi::ValueKind::Date);
    abi::Put16(value.data() + hv::DateDay, day);
    abi::Put16(value.data() + hv::DateMonth, month);
    abi::Put16(value.data() + hv::DateYear, year);
    return value;
}

// The maximum is stored but not applied to the text, so the caller must pass a text that fits.
inline HostValue StringValue(const std::string& text, std::int16_t maximum) {
    HostValue value = MakeValue(abi::ValueKind::String);
    abi::Put16(value.data() + hv::StringMax, maximum);
    value.data()[hv::StringText] = static_cast<std::uint8_t>(text.size());
    std::memcpy(value.data() + hv::StringText + 1, text.data(), text.size());
    return value;
}

// An array variable over `data` (the bytes of its data handle).
inline HostValue ArrayValue(abi::ValueKind kind, std::int32_t count, const std::vector<std::uint8_t>& data,
                            std::int16_t current = 0) {
    // `count` and the size of `data` are not checked against each other; the caller chooses both.
    HostValue value = MakeValue(kind);
    abi::Put32(value.data() + hv::ArrayCount, count);
    abi::Put32(value.data() + hv::ArrayHandle, tb::NewHandleFromBytes(data.data(), data.size()));
    abi::Put16(value.data() + hv::ArrayCurrent, current);
    return value;
}

inline std::vector<std::uint8_t> HandleBytes(tb::Handle handle) {
    const tb::HandleLock lock(handle);
    // A handle without data gives an empty vector instead of a range built on a null pointer.
    if (lock.data() == nullptr) return {};
    return std::vector<std::uint8_t>(lock.data(), lock.data() + tb::GetHandleSize(handle));
}

inline std::vector<std::uint8_t> ArrayData(const HostValue& value) {
    return HandleBytes(abi::GetU32(value.data() + hv::ArrayHandle));
}

inline std::int32_t ArrayCount(const HostValue& value) { return abi::Get32(value.data() + hv::ArrayCount); }

// True when plug-in message `number` reached the user (an alert naming it).
inline bool AlertShown(int number) {
    // An alert matches by its id or by its first parameter as decimal text. The comparison is
    // exact, so 12 does not match an alert about 120.
    const std::string text = std::to_string(number);
    for (const tb::RecordedAlert& alert : tb::RecordedAlerts())
        if (alert.id == number || alert.params[0] == text) return true;
    return false;
}

// A context whose host entry is the fake host, with one table:
//   [People] Name (alpha 80), Salary (real), Notes (text), Photo (picture),
//   Born (date), Active (boolean), Kids (integer), Id (long), Start (time),
//   Sub (subtable).
class HostBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        gFakeHost = &host;
        context.hostEntry = FakeHost;
        context.hostVersion = 0x0600;
        context.realIs10Bytes = true;
        // Drops alerts recorded earlier, so AlertShown answers for the current test only.
        tb::ClearRecordedAlerts();
        // Position gives the field number, the second value the type code, and the two differ:
        // Start is field 9 with type 11, Sub is field 10 with type 7. Inserting a field shifts the
        // numbers the tests rely on.
        host.tables.push_back({"People",
                               {{"Name", 0, 80, {}},
                                {"Salary", 1, 0, {}},
                                {"Notes", 2, 0, {}},
                                {"Photo", 3, 0, {}},
                                {"Born", 4, 0, {}},
                                {"Active", 6, 0, {}},
                                {"Kids", 8, 0, {}},
                                {"Id", 9, 0, {}},
                                {"Start", 11, 0, {}},
                                {"Sub", 7, 0, {}}}});
        // Table 2 has no fields, so every field number in it is refused.
        host.tables.push_back({"Empty", {}});
    }
    void TearDown() override {
        // Puts the allocation-failure setting back to 0, so a count set in one test is not carried
        // into the next.
        tb::testing::FailNthAllocation(0);
        gFakeHost = nullptr;
    }

    // Searches People only and returns the live field, so a test can preset its slots or read what
    // a store left. An unknown name throws, which makes a misspelling fail the test.
    FakeField& Field(const std::string& name) {
        for (FakeField& field : host.tables[0].fields)
            if (field.name == name) return field;
        throw std::runtime_error("no field " + name);
    }
    // at() throws for a missing name instead of creating it, so looking at a variable cannot add
    // one. Prefixed variables are in the other map.
    HostValue& Variable(const std::string& name) { return host.variables.at(name); }

    FakeHostState host;
    PluginContext context;
};

}  // namespace kivo::testhost
