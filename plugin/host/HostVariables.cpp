// Host variables: prefix routing of the variable services, reading and
// writing one variable, and the transfer type of a named target.
#include "plugin/host/HostVariables.h"

#include <array>
#include <string>

#include "plugin/core/PluginContext.h"
#include "plugin/host/BlockText.h"
#include "plugin/host/HostStructure.h"

namespace kivo {

namespace {

using abi::FieldType;
using abi::HostService;
using abi::ValueKind;

inline constexpr std::string_view kOkVariable = "OK";

// Whether `name` begins with `prefix` (an empty prefix begins every name); the
// first characters are compared before the rest, since most names have no prefix.
[[gnu::always_inline]] inline bool StartsWith(std::string_view name, std::string_view prefix) {
    if (prefix.empty()) return true;
    return name.size() >= prefix.size() && name.front() == prefix.front() &&
           name.substr(1, prefix.size() - 1) == prefix.substr(1);
}

// Calls `prefixed` with the name stripped of `prefix`; the prefix is put back afterwards.
[[gnu::noinline]] void CallPrefixed(const PluginContext& context, HostBlock& block, HostService prefixed,
                                    const std::string& prefix) {
    const std::string name = BlockName(block);
    SetBlockName(block, std::string_view(name).substr(prefix.size()));
    CallHost(context, prefixed, block);
    SetBlockName(block, prefix + BlockName(block));
}

// Calls `prefixed` with the name stripped of the first matching prefix, or
// `plain` with the name unchanged. The plain call, the usual one, needs no
// more than the two tests.
void RouteByPrefix(const PluginContext& context, HostBlock& block, HostService plain, HostService prefixed) {
    const std::string_view name = BlockNameView(block);
    if (StartsWith(name, context.variablePrefix1))
        CallPrefixed(context, block, prefixed, context.variablePrefix1);
    else if (StartsWith(name, context.variablePrefix2))
        CallPrefixed(context, block, prefixed, context.variablePrefix2);
    else
        CallHost(context, plain, block);
}

// Transfer type of a variable, by kind.
struct KindTransfer {
    ValueKind kind;
    FieldType transfer;
};
inline constexpr std::array kKindTransfers{
    KindTransfer{ValueKind::Real, FieldType::Real},         KindTransfer{ValueKind::RealArray, FieldType::Real},
    KindTransfer{ValueKind::Text, FieldType::Text},         KindTransfer{ValueKind::TextArray, FieldType::Text},
    KindTransfer{ValueKind::Date, FieldType::Date},         KindTransfer{ValueKind::DateArray, FieldType::Date},
    KindTransfer{ValueKind::Boolean, FieldType::Boolean},   KindTransfer{ValueKind::BooleanArray, FieldType::Boolean},
    KindTransfer{ValueKind::LongInteger, FieldType::LongInteger},
    KindTransfer{ValueKind::IntegerArray, FieldType::LongInteger},
    KindTransfer{ValueKind::LongArray, FieldType::LongInteger},
    KindTransfer{ValueKind::Picture, FieldType::Picture},   KindTransfer{ValueKind::PictureArray, FieldType::Picture},
    KindTransfer{ValueKind::Time, FieldType::Time},
    KindTransfer{ValueKind::StringArray, FieldType::Alpha}, KindTransfer{ValueKind::String, FieldType::Alpha},
};
inline constexpr std::int16_t kNoTransfer = -1;

std::int16_t VariableTransferType(std::int8_t kind) {
    for (const KindTransfer& row : kKindTransfers)
        if (KindCode(row.kind) == kind) return static_cast<std::int16_t>(row.transfer);
    return kNoTransfer;
}

std::int16_t FieldTransferType(std::int16_t fieldType) {
    // Integer fields take their values as long integers.
    return fieldType == static_cast<std::int16_t>(FieldType::Integer) ? static_cast<std::int16_t>(FieldType::LongInteger)
                                                                      : fieldType;
}

}  // namespace

void GetVariable(const PluginContext& context, HostBlock& block) {
    RouteByPrefix(context, block, HostService::GetVariable, HostService::GetPrefixedVariable);
}

void SetVariable(const PluginContext& context, HostBlock& block) {
    RouteByPrefix(context, block, HostService::SetVariable, HostService::SetPrefixedVariable);
}

VariableAccess::VariableAccess(const PluginContext& context, std::string_view name)
    : context_(context), valueRef_(value_.data()) {
    SetBlockName(block_, name);
    abi::Put32(block_.data() + abi::hb::Pointer, valueRef_.get());
    GetVariable(context_, block_);
    exists_ = block_.error() == 0;
    if (!exists_) value_.setKind(ValueKind::Undefined);
}

bool VariableAccess::writeBack() {
    abi::Put32(block_.data() + abi::hb::Pointer, valueRef_.get());
    SetVariable(context_, block_);
    return block_.error() == 0;
}

bool VariableAccess::writeFrom(HostValue& source) {
    const tb::ScopedRef sourceRef(source.data());
    abi::Put32(block_.data() + abi::hb::Pointer, sourceRef.get());
    SetVariable(context_, block_);
    abi::Put32(block_.data() + abi::hb::Pointer, valueRef_.get());
    return block_.error() == 0;
}

std::int8_t GetVariableKind(const PluginContext& context, std::string_view name) {
    return VariableAccess(context, name).kind();
}

std::int16_t GetTransferType(const PluginContext& context, std::string_view name) {
    if (IsFieldReference(name)) {
        const FieldAddress field = ResolveFieldReference(context, name);
        if (!field.found()) return kNoTransfer;
        return FieldTransferType(GetFieldType(context, field.table, field.field));
    }
    return VariableTransferType(GetVariableKind(context, name));
}

void SetOK(const PluginContext& context, std::int32_t value) {
    HostValue ok;
    ok.setKind(ValueKind::LongInteger);
    abi::Put32(ok.payload(), value);
    const tb::ScopedRef okRef(ok.data());
    HostBlock block;
    SetBlockName(block, kOkVariable);
    abi::Put32(block.data() + abi::hb::Pointer, okRef.get());
    block.bytes[abi::hb::Replace] = 1;
    SetVariable(context, block);
}

}  // namespace kivo
