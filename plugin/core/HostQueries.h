// The questions the plug-in asks the host once, at initialisation: its
// version and the size of its real type.
#pragma once

#include <cstdint>

namespace kivo {

struct PluginContext;

// HostGetVersion: the low 16 bits of the result at offset 276.
std::int16_t HostGetVersion(const PluginContext& context);

// HostGetInfo with 'real': true when the host reports an error or answers 10.
bool HostRealIs10Bytes(const PluginContext& context);

}  // namespace kivo
