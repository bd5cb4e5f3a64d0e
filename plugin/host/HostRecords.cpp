// Records and the row set: one host service each, on a block of its own.
#include "plugin/host/HostRecords.h"

#include "plugin/core/PluginContext.h"
#include "plugin/host/BlockText.h"
#include "plugin/host/CallHost.h"

namespace kivo {

namespace {

using abi::HostService;

bool RecordCallFailed(const PluginContext& context, HostService service, std::int16_t table) {
    HostBlock block = TableBlock(table);
    abi::Put16(block.data() + abi::hb::RecordFlag, 0);
    CallHost(context, service, block);
    return block.error() != 0;
}

}  // namespace

bool CreateRecord(const PluginContext& context, std::int16_t table) {
    return RecordCallFailed(context, HostService::CreateRecord, table);
}

bool SaveRecord(const PluginContext& context, std::int16_t table) {
    return RecordCallFailed(context, HostService::SaveRecord, table);
}

std::int32_t GetRecordNumber(const PluginContext& context, std::int16_t table) {
    HostBlock block = TableBlock(table);
    CallHost(context, HostService::GetRecordNumber, block);
    return abi::Get32(block.data() + abi::hb::RecordNumber);
}

void CreateRowSet(const PluginContext& context, std::int16_t table) {
    HostBlock block = TableBlock(table);
    SetBlockName(block, kRowSetName);
    CallHost(context, HostService::CreateSet, block);
}

void AddRecordToRowSet(const PluginContext& context, std::int16_t table, std::uint32_t& setReference) {
    HostBlock block = TableBlock(table);
    abi::Put32(block.data() + abi::hb::Pointer, setReference);
    SetBlockName(block, setReference == 0 ? kRowSetName : std::string_view());
    CallHost(context, HostService::AddToSet, block);
    setReference = abi::GetU32(block.data() + abi::hb::Pointer);
}

void UseRowSet(const PluginContext& context, std::int16_t table) {
    HostBlock block = TableBlock(table);
    SetBlockName(block, kRowSetName);
    CallHost(context, HostService::UseSet, block);
}

void ClearRowSet(const PluginContext& context) {
    HostBlock block;
    SetBlockName(block, kRowSetName);
    CallHost(context, HostService::ClearSet, block);
}

void RowTick(const PluginContext& context, HostBlock& block) {
    if (context.hostVersion < abi::kHostVersionMethodNumbers) return;
    CallHost(context, HostService::RowTick, block);
}

void RowTick(const PluginContext& context) {
    HostBlock block;
    RowTick(context, block);
}

}  // namespace kivo
