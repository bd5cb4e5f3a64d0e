// The fields of a host table as structure export needs them: name, type,
// alpha length, mandatory, indexed and unique, from the host's field
// properties.
#pragma once

#include <cstdint>
#include <vector>

#include "plugin/link/StructureStatements.h"

namespace kivo {

struct PluginContext;

// Fields 1..CountFields of `table`, in field order.
std::vector<HostFieldShape> ReadHostFields(const PluginContext& context, std::int16_t table);

}  // namespace kivo
