// KivoPack's work: the order in which one call from the host is handled.
// The exported function (Exports.cpp) passes the process-wide context.
#pragma once

#include <cstdint>

namespace kivo {

struct PluginContext;

inline constexpr std::int32_t kIgnoredSelector1 = -201;
inline constexpr std::int32_t kIgnoredSelector2 = -202;

// Handles one call of the host: initialisation (-1), shutdown (-2), the two
// ignored selectors, or command 1..122.
void RunEntryPoint(PluginContext& context, std::int32_t selector, void** params, std::int32_t* data, void* result);

// SwapRsrcProc: always true; for any type but 'SQL ' it first sends the
// debugger message " ByteSawpping error".
std::uint8_t SwapResource(std::uint32_t resourceType);

}  // namespace kivo
