// Storing prepared values and data handles into fields and variables, and
// reading a target's type and data handle.
#include "plugin/host/ValueStore.h"

#include <cstring>

#include "plugin/host/BlockText.h"
#include "plugin/host/HostArrays.h"
#include "plugin/host/HostStructure.h"
#include "plugin/host/HostVariables.h"

namespace kivo {

namespace {

using abi::FieldType;
using abi::ValueKind;

inline constexpr std::int16_t kNoValueType = -1;
inline constexpr std::int16_t kVariableTypeBase = 1000;
inline constexpr std::size_t kAlphaSlotSize = abi::kMaxAlphaLength + 1;
inline constexpr std::size_t kDateBytes = 6;

bool IsKind(std::int8_t kind, ValueKind expected) { return kind == KindCode(expected); }

// A field of the current record read into a block of its own
// (HostGetFieldValue), ready for HostSetFieldValue.
struct FieldValue {
    HostBlock block;
    bool found = false;
    std::int32_t type() const { return abi::Get32(block.bytes.data() + abi::hb::Result); }
};

FieldValue ReadField(const PluginContext& context, std::string_view reference) {
    FieldValue value;
    const FieldAddress address = ResolveFieldReference(context, reference);
    if (!address.found()) return value;
    abi::Put16(value.block.data() + abi::hb::Table, address.table);
    abi::Put16(value.block.data() + abi::hb::Field, address.field);
    CallHost(context, abi::HostService::GetFieldValue, value.block);
    value.found = value.block.error() == 0;
    return value;
}

bool WriteField(const PluginContext& context, FieldValue& field) {
    CallHost(context, abi::HostService::SetFieldValue, field.block);
    return field.block.error() == 0;
}

// Puts the prepared payload into the block's slot for `type`.
void PutInFieldSlot(std::uint8_t* block, std::int32_t type, HostValue& prepared) {
    std::uint8_t* payload = prepared.payload();
    switch (static_cast<FieldType>(type)) {
        case FieldType::Alpha:
            payload[0] = std::min<std::uint8_t>(payload[0], abi::kMaxAlphaLength);
            std::memcpy(block + abi::hb::Alpha, payload, kAlphaSlotSize);
            break;
        case FieldType::Real: std::memcpy(block + abi::hb::Real, payload, sizeof(double)); break;
        case FieldType::Text:
            abi::Put16(block + abi::hb::TextLength, abi::Get16(prepared.data() + abi::hv::TextLength));
            abi::Put32(block + abi::hb::DataHandle, abi::GetU32(prepared.data() + abi::hv::TextHandle));
            break;
        case FieldType::Picture:
            abi::Put32(block + abi::hb::DataHandle, abi::GetU32(prepared.data() + abi::hv::DataHandle));
            break;
        case FieldType::Date: std::memcpy(block + abi::hb::DateDay, payload, kDateBytes); break;
        case FieldType::Boolean: abi::Put16(block + abi::hb::Integer, payload[0]); break;
        case FieldType::Integer: abi::Put16(block + abi::hb::Integer, abi::Get16(payload)); break;
        case FieldType::LongInteger:
        case FieldType::Time: abi::Put32(block + abi::hb::Long, abi::Get32(payload)); break;
        default: break;  // no slot: the field keeps its value
    }
}

bool StoreInField(const PluginContext& context, HostValue& prepared, std::string_view reference) {
    FieldValue field = ReadField(context, reference);
    if (!field.found) return false;
    PutInFieldSlot(field.block.data(), field.type(), prepared);
    return WriteField(context, field);
}

// Moves an alpha payload (string at 2) to the string variable layout
// (maximum length at 2, string at 4).
void MakeStringValue(HostValue& prepared, std::int16_t maximumLength) {
    std::memmove(prepared.data() + abi::hv::StringText, prepared.payload(),
                 abi::kHostValueSize - abi::hv::StringText);
    abi::Put16(prepared.data() + abi::hv::StringMax, maximumLength);
}

bool StoreInVariable(PluginContext& context, HostValue& prepared, std::string_view name) {
    VariableAccess variable(context, name);
    const std::int8_t kind = variable.kind();
    prepared.setKind(kind);
    switch (static_cast<ValueKind>(kind)) {
        case ValueKind::Real:
        case ValueKind::Text:
        case ValueKind::Date:
        case ValueKind::Boolean:
        case ValueKind::LongInteger:
        case ValueKind::Picture:
        case ValueKind::Time: return variable.writeFrom(prepared);
        case ValueKind::RealArray:
        case ValueKind::IntegerArray:
        case ValueKind::LongArray:
        case ValueKind::DateArray:
        case ValueKind::TextArray:
        case ValueKind::StringArray:
        case ValueKind::BooleanArray: return AppendArrayElement(context, name, prepared.payload());
        case ValueKind::String:
            MakeStringValue(prepared, abi::Get16(variable.value().data() + abi::hv::StringMax));
            return variable.writeFrom(prepared);
        default: return false;
    }
}

}  // namespace

bool StoreValue(PluginContext& context, HostValue& prepared, std::string_view name) {
    return IsFieldReference(name) ? StoreInField(context, prepared, name) : StoreInVariable(context, prepared, name);
}

std::int16_t GetValueType(const PluginContext& context, std::string_view name) {
    if (IsFieldReference(name)) {
        const FieldValue field = ReadField(context, name);
        return field.found ? static_cast<std::int16_t>(field.type()) : kNoValueType;
    }
    VariableAccess variable(context, name);
    return variable.exists() ? static_cast<std::int16_t>(kVariableTypeBase + variable.kind()) : kNoValueType;
}

ValueData GetValueData(const PluginContext& context, std::string_view name) {
    if (IsFieldReference(name)) {
        const FieldValue field = ReadField(context, name);
        if (!field.found) return {tb::kNullHandle, 0, kNoSuchField};
        const std::uint8_t* block = field.block.bytes.data();
        const tb::Handle handle = abi::GetU32(block + abi::hb::DataHandle);
        switch (static_cast<FieldType>(field.type())) {
            case FieldType::Text: return {handle, abi::Get16(block + abi::hb::TextLength), 0};
            case FieldType::Picture:
            case FieldType::Blob: return {handle, static_cast<std::int32_t>(tb::GetHandleSize(handle)), 0};
            default: return {};
        }
    }
    VariableAccess variable(context, name);
    if (!variable.exists()) return {tb::kNullHandle, 0, kNoSuchVariable};
    const std::uint8_t* value = variable.value().data();
    switch (static_cast<ValueKind>(variable.kind())) {
        case ValueKind::Text:
            return {abi::GetU32(value + abi::hv::TextHandle), abi::Get16(value + abi::hv::TextLength), 0};
        case ValueKind::Picture:
        case ValueKind::Blob: {
            const tb::Handle handle = abi::GetU32(value + abi::hv::DataHandle);
            return {handle, static_cast<std::int32_t>(tb::GetHandleSize(handle)), 0};
        }
        default: return {};
    }
}

std::int16_t StoreData(const PluginContext& context, tb::Handle handle, std::int32_t size, std::string_view name) {
    if (IsFieldReference(name)) {
        FieldValue field = ReadField(context, name);
        const auto type = static_cast<FieldType>(field.type());
        if (!field.found || (type != FieldType::Text && type != FieldType::Picture)) return kNoSuchField;
        abi::Put32(field.block.data() + abi::hb::DataHandle, handle);
        abi::Put16(field.block.data() + abi::hb::TextLength, size);
        return WriteField(context, field) ? 0 : kHostRefusedValue;
    }
    VariableAccess variable(context, name);
    if (!variable.exists()) return kNoSuchVariable;
    variable.setReplace(true);
    std::uint8_t* value = variable.value().data();
    if (IsKind(variable.kind(), ValueKind::Text)) {
        abi::Put32(value + abi::hv::TextHandle, handle);
        abi::Put16(value + abi::hv::TextLength, size);
    } else if (IsKind(variable.kind(), ValueKind::Picture)) {
        abi::Put32(value + abi::hv::DataHandle, handle);
        abi::Put32(value + abi::hv::PictureSize, size);
    }
    return variable.writeBack() ? 0 : kHostRefusedValue;
}

}  // namespace kivo
