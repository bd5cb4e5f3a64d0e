// Host structure look-ups: one host service per question, each on a block
// of its own.
#include "plugin/host/HostStructure.h"

#include "plugin/host/BlockText.h"
#include "plugin/host/CallHost.h"

namespace kivo {

namespace {

using abi::HostService;

std::string Bracketed(std::string_view tableName) {
    std::string text;
    text.reserve(tableName.size() + 2);
    text += '[';
    text += tableName;
    text += ']';
    return text;
}

HostBlock ResolveBlock(const PluginContext& context, std::string_view reference) {
    HostBlock block;
    SetBlockName(block, reference);
    CallHost(context, HostService::ResolveFieldName, block);
    return block;
}

}  // namespace

HostBlock FieldPropertiesBlock(const PluginContext& context, std::int16_t table, std::int16_t field) {
    HostBlock block = TableBlock(table);
    abi::Put16(block.data() + abi::hb::Field, field);
    CallHost(context, abi::HostService::GetFieldProperties, block);
    return block;
}

std::int16_t CountTables(const PluginContext& context) {
    HostBlock block;
    CallHost(context, HostService::CountTables, block);
    return abi::Get16(block.data() + abi::hb::Result);
}

std::int16_t CountFields(const PluginContext& context, std::int16_t table) {
    HostBlock block = TableBlock(table);
    CallHost(context, HostService::CountFields, block);
    return block.error() != 0 ? 0 : abi::Get16(block.data() + abi::hb::Result);
}

std::string GetTableName(const PluginContext& context, std::int16_t table) {
    HostBlock block = TableBlock(table);
    CallHost(context, HostService::GetTableName, block);
    return block.error() != 0 ? std::string() : BlockName(block);
}

std::string GetBracketedTableName(const PluginContext& context, std::int16_t table) {
    return Bracketed(GetTableName(context, table));
}

std::int16_t GetFieldType(const PluginContext& context, std::int16_t table, std::int16_t field) {
    const HostBlock block = FieldPropertiesBlock(context, table, field);
    return static_cast<std::int16_t>(abi::Get32(block.bytes.data() + abi::hb::Result));
}

std::string GetFieldName(const PluginContext& context, std::int16_t table, std::int16_t field) {
    return BlockName(FieldPropertiesBlock(context, table, field));
}

FieldReference GetFieldReference(const PluginContext& context, std::int16_t table, std::int16_t field) {
    const HostBlock properties = FieldPropertiesBlock(context, table, field);
    std::string reference = GetBracketedTableName(context, table) + BlockName(properties);
    if (reference.size() > kMaxNameLength) reference.resize(kMaxNameLength);
    return {std::move(reference), static_cast<std::int16_t>(abi::Get32(properties.bytes.data() + abi::hb::Result))};
}

std::int16_t FindField(const PluginContext& context, std::int16_t table, std::string_view fieldName) {
    const HostBlock block = ResolveBlock(context, GetBracketedTableName(context, table) + std::string(fieldName));
    return abi::Get16(block.bytes.data() + abi::hb::Field);
}

FieldAddress HostFieldAtPoint(const PluginContext& context, std::int32_t h, std::int32_t v) {
    HostBlock block;
    abi::Put32(block.data() + abi::hb::Result, h);
    abi::Put32(block.data() + abi::hb::Result2, v);
    CallHost(context, HostService::FieldAtPoint, block);
    return {abi::Get16(block.bytes.data() + abi::hb::Table), abi::Get16(block.bytes.data() + abi::hb::Field)};
}

FieldAddress ResolveFieldReference(const PluginContext& context, std::string_view reference) {
    const HostBlock block = ResolveBlock(context, reference);
    FieldAddress address{abi::Get16(block.bytes.data() + abi::hb::Table), abi::Get16(block.bytes.data() + abi::hb::Field)};
    if (block.error() != 0 || !address.found()) return {};
    return address;
}

}  // namespace kivo
