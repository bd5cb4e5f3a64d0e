// Host values as text (at most 255 characters, host characters): variables,
// array elements and fields of the current record, and dates in the
// DateOrder of the plug-in's options.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "plugin/host/CallHost.h"

namespace kivo {

struct PluginContext;

// Day, month and year in decimal separated by "/" in DateOrder's order;
// empty for the zero date.
std::string DateToText(const PluginContext& context, std::int16_t day, std::int16_t month, std::int16_t year);

// How a real becomes text: as the host formats it, or with 17 significant
// digits, enough to give back the same double (for statements).
enum class RealForm { Host, Exact };

// A variable's value, or element `element` of an array (its current element
// when 0; "null" when that is 0 too). Empty for other kinds and unknown names.
std::string GetValueAsText(const PluginContext& context, std::string_view name, std::int32_t element,
                           RealForm realForm = RealForm::Host);

// The value of field `field` of `table`'s current record as text.
std::string GetFieldAsText(const PluginContext& context, std::int16_t table, std::int16_t field,
                           RealForm realForm = RealForm::Host);

// HostValueToText on `block` (type code at 272, value in its slot): the text
// the host produced at 310.
std::string HostValueToText(const PluginContext& context, HostBlock& block);

// Every "," of a formatted real becomes "." (only single-byte characters are
// examined when the system script is two-byte).
void DecimalCommaToPoint(const PluginContext& context, std::string& text);

}  // namespace kivo
