// Reading through a link: the link's select, and commands 72 (next row),
// 73 (fetch all rows into new records or arrays), 80 (is the current record
// remembered) and 89 (cancel the select).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "toolbox/Memory.h"

namespace kivo {

struct PluginContext;
struct LinkRecord;

// The statement of the link's select; nullopt after message 1007 when the
// key condition's column type cannot be written.
std::optional<std::string> LinkSelectStatement(PluginContext& context, const LinkRecord& link);

// Starts the link's select unless one is in progress; false on failure
// (after message 1022 or 1023 when the link lacks a connection or bindings).
bool LinkSelect(PluginContext& context, LinkRecord& link);

// Command 72: the row code of the read (-1 a row, -2 no more rows, 0 failure).
std::int32_t NextLinkRow(PluginContext& context, tb::Handle link);

// Command 73: 1 all rows read, -1 stopped at `maximum` (0 = no limit), 0 failure.
std::int32_t FetchAllLinkRows(PluginContext& context, tb::Handle link, std::int16_t maximum);

// Command 80: whether a remembered row belongs to the current record.
bool FindLinkRow(PluginContext& context, tb::Handle link);

// Command 89: drops the select in progress and its remembered rows.
void CancelLinkSelect(PluginContext& context, tb::Handle link);

}  // namespace kivo
