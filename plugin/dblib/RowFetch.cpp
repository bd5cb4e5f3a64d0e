// Row transfer into bound host objects. One HostBlock and one HostValue
// serve the whole row; a field target is written through the value slot of
// its type, a variable target through its HostValue or as a new array element.
#include "plugin/dblib/RowFetch.h"

#include <algorithm>
#include <array>
#include <optional>

#include "plugin/core/CountedList.h"
#include "plugin/core/PluginContext.h"
#include "plugin/core/PluginMessage.h"
#include "plugin/dblib/ColumnBinding.h"
#include "plugin/dblib/DbFunctionTable.h"
#include "plugin/host/BlockText.h"
#include "plugin/host/CallHost.h"
#include "plugin/host/HostArrays.h"
#include "plugin/host/HostVariables.h"
#include "plugin/host/ValueConversion.h"

namespace kivo {

namespace {

using abi::FieldType;
using abi::ValueKind;
namespace hb = abi::hb;
namespace hv = abi::hv;

constexpr std::int16_t kAlphaFieldSpace = abi::kMaxAlphaLength + 1;
constexpr std::int16_t kPayloadSpace = static_cast<std::int16_t>(kPayloadSize);

constexpr std::int16_t Code(FieldType type) { return static_cast<std::int16_t>(type); }

// One column's value as DB-Library gives it.
struct ColumnValue {
    std::int16_t type;
    const std::uint8_t* data;
    std::int32_t length;
};

// A pair that shows no alert and makes no text goes through the conversion
// its column would choose once (the same bytes), any other through the general one.
bool Convert(PluginContext& context, const ColumnValue& value, std::int16_t hostType, std::uint8_t* payload,
             std::int16_t space) {
    if (const DirectConversion direct = DirectConversionFor(value.type, hostType)) {
        direct(value.data, value.length, payload, space);
        return true;
    }
    return ConvertServerValue(context, value.type, value.data, value.length, hostType, payload, space);
}

// The value of a column of the current row; the length of a fixed-length
// type's value follows from whether there is data (see FixedValueLength).
ColumnValue ReadColumnValue(const DbFunctionTable& db, DBPROCESS* dbproc, int column, std::int16_t type) {
    const std::uint8_t* data = db.dbdata(dbproc, column);
    return {type, data, ValueLength(FixedValueLength(type), data, [&] { return db.dbdatlen(dbproc, column); })};
}

// ---- field targets -----------------------------------------------------------

// Converts into the block's slot for the field's type; false when the type
// takes no value (nothing is written then).
bool ConvertIntoFieldSlot(PluginContext& context, const ColumnValue& value, std::int16_t fieldType, HostBlock& block) {
    std::uint8_t* bytes = block.data();
    switch (static_cast<FieldType>(fieldType)) {
        case FieldType::Alpha: return Convert(context, value, fieldType, bytes + hb::Alpha, kAlphaFieldSpace);
        case FieldType::Real: return Convert(context, value, fieldType, bytes + hb::Real, kPayloadSpace);
        case FieldType::Text: return Convert(context, value, fieldType, bytes + hb::TextLength, kPayloadSpace);
        case FieldType::Date: return Convert(context, value, fieldType, bytes + hb::DateDay, kPayloadSpace);
        case FieldType::Boolean:
        case FieldType::Integer:
            abi::Put16(bytes + hb::Integer, 0);
            return Convert(context, value, fieldType, bytes + hb::Integer, kPayloadSpace);
        case FieldType::LongInteger:
        case FieldType::Time: return Convert(context, value, fieldType, bytes + hb::Long, kPayloadSpace);
        case FieldType::Picture: {
            std::array<std::uint8_t, 8> picture{};
            if (!Convert(context, value, fieldType, picture.data(), kPayloadSpace)) return false;
            abi::Put16(bytes + hb::TextLength, abi::Get16(picture.data()));
            abi::Put32(bytes + hb::DataHandle, abi::Get32(picture.data() + 4));
            return true;
        }
        case FieldType::Subtable: ReportPluginMessage(context, kAlertSubtableTarget, kSeverityError); return false;
        default: return false;
    }
}

void TransferToField(PluginContext& context, const ColumnValue& value, const ColumnBinding& binding,
                     HostBlock& block) {
    if (!ConvertIntoFieldSlot(context, value, binding.hostType, block)) return;
    abi::Put16(block.data() + hb::Table, binding.hostTable);
    abi::Put16(block.data() + hb::Field, binding.hostField);
    CallHost(context, abi::HostService::SetFieldValue, block);  // the host uses the field's own type
}

// ---- variable targets --------------------------------------------------------

// How a variable of one kind receives a value: the host type it is converted
// as, and whether it is written back whole or appended as a new element.
struct VariableRoute {
    std::int16_t hostType;
    bool append;
};

std::optional<VariableRoute> RouteOfKind(std::int8_t kind) {
    switch (static_cast<ValueKind>(kind)) {
        case ValueKind::Real: return VariableRoute{Code(FieldType::Real), false};
        case ValueKind::Text: return VariableRoute{Code(FieldType::Text), false};
        case ValueKind::Date: return VariableRoute{Code(FieldType::Date), false};
        case ValueKind::Boolean: return VariableRoute{Code(FieldType::Boolean), false};
        case ValueKind::LongInteger: return VariableRoute{Code(FieldType::LongInteger), false};
        case ValueKind::Picture: return VariableRoute{Code(FieldType::Picture), false};
        case ValueKind::Time: return VariableRoute{Code(FieldType::Time), false};
        case ValueKind::String: return VariableRoute{Code(FieldType::Alpha), false};
        case ValueKind::RealArray: return VariableRoute{Code(FieldType::Real), true};
        case ValueKind::IntegerArray: return VariableRoute{Code(FieldType::Integer), true};
        case ValueKind::LongArray: return VariableRoute{Code(FieldType::LongInteger), true};
        case ValueKind::DateArray: return VariableRoute{Code(FieldType::Date), true};
        case ValueKind::TextArray: return VariableRoute{Code(FieldType::Text), true};
        case ValueKind::PictureArray: return VariableRoute{Code(FieldType::Picture), true};
        case ValueKind::StringArray: return VariableRoute{Code(FieldType::Alpha), true};
        case ValueKind::BooleanArray: return VariableRoute{Code(FieldType::Boolean), true};
        default: return std::nullopt;
    }
}

// Element size of a string array (the int16 at the start of its data).
std::int16_t StringArrayElementSize(const HostValue& value) {
    const ArrayHeader header = ReadArrayHeader(value);
    tb::HandleLock lock(header.data);
    return lock.data() != nullptr && tb::GetHandleSize(header.data) >= abi::kStringArrayHeader
               ? abi::Get16(lock.data())
               : std::int16_t{0};
}

// The value a row's variables are read into, with the address the host
// reads it at; made at the row's first variable, so a row of fields alone
// needs neither.
class VariableValue {
public:
    HostValue& value() { return value_; }
    tb::AddressRef ref() {
        if (!ref_) ref_.emplace(value_.data());
        return ref_->get();
    }

private:
    HostValue value_;
    std::optional<tb::ScopedRef> ref_;
};

void TransferToVariable(PluginContext& context, const ColumnValue& value, const ColumnBinding& binding,
                        HostBlock& block, HostValue& hostValue) {
    const std::string_view name = binding.variable();
    SetBlockName(block, name);
    GetVariable(context, block);  // its error word is not examined
    const std::optional<VariableRoute> route = RouteOfKind(hostValue.kind());
    if (!route) return;
    if (route->append) {
        std::array<std::uint8_t, kPayloadSize> element{};
        const std::int16_t space = hostValue.kind() == KindCode(ValueKind::StringArray)
                                       ? StringArrayElementSize(hostValue)
                                       : kPayloadSpace;
        if (Convert(context, value, route->hostType, element.data(), space))
            AppendArrayElement(context, name, element.data());
        return;
    }
    bool converted;
    if (hostValue.kind() == KindCode(ValueKind::String)) {
        const auto space = static_cast<std::int16_t>(abi::Get16(hostValue.data() + hv::StringMax) + 1);
        converted = Convert(context, value, route->hostType, hostValue.data() + hv::StringText, space);
    } else {
        converted = Convert(context, value, route->hostType, hostValue.payload(), kPayloadSpace);
    }
    if (!converted) return;
    block.bytes[hb::Replace] = 1;
    SetVariable(context, block);
}

}  // namespace

void TransferBoundRow(PluginContext& context, DBPROCESS* dbproc, tb::Handle bindings) {
    const DbFunctionTable& db = *context.db;
    tb::HandleLock lock(bindings);                                                         // 1
    if (lock.data() == nullptr) return;
    const int count = std::min(CountedListCount(lock), db.dbnumcols(dbproc));              // 2
    auto* entries = reinterpret_cast<ColumnBinding*>(lock.data() + kCountedListHeader);
    HostBlock block;
    VariableValue variable;
    for (int column = count; column >= 1; --column) {                                      // 3
        ColumnBinding& binding = entries[column - 1];
        if (binding.bindsNothing()) continue;
        binding.columnType = static_cast<std::int16_t>(db.dbcoltype(dbproc, column));
        const ColumnValue value = ReadColumnValue(db, dbproc, column, binding.columnType);
        if (binding.bindsField()) {
            TransferToField(context, value, binding, block);
        } else {
            abi::Put32(block.data() + hb::Pointer, variable.ref());
            TransferToVariable(context, value, binding, block, variable.value());
        }
    }
}                                                                                          // 4

}  // namespace kivo
