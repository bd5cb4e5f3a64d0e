// Records of host tables and the row set "zzDBSet" that collects the
// records a row loop creates.
#pragma once

#include <cstdint>
#include <string_view>

#include "plugin/host/CallHost.h"

namespace kivo {

struct PluginContext;

inline constexpr std::string_view kRowSetName = "zzDBSet";

// HostCreateRecord / HostSaveRecord; true when the host reported an error.
bool CreateRecord(const PluginContext& context, std::int16_t table);
bool SaveRecord(const PluginContext& context, std::int16_t table);

// The number of the table's current record.
std::int32_t GetRecordNumber(const PluginContext& context, std::int16_t table);

void CreateRowSet(const PluginContext& context, std::int16_t table);
// Adds the table's current record to the row set. `setReference` is the
// caller's (0 before the first call) and is updated for the next call.
void AddRecordToRowSet(const PluginContext& context, std::int16_t table, std::uint32_t& setReference);
void UseRowSet(const PluginContext& context, std::int16_t table);
void ClearRowSet(const PluginContext& context);

// HostRowTick, once per row-loop iteration (hosts from version 0x0500 only).
void RowTick(const PluginContext& context);
// The same through a block the caller owns and reuses from row to row.
void RowTick(const PluginContext& context, HostBlock& block);

}  // namespace kivo
