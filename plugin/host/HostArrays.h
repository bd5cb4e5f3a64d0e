// Host array variables: the element layout of each array kind, reading one
// element, emptying an array and appending an element. Real elements pass
// through the host's real conversion when reals are 8 bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "plugin/host/CallHost.h"
#include "plugin/host/HostValue.h"
#include "toolbox/Memory.h"

namespace kivo {

struct PluginContext;

bool IsArrayKind(std::int8_t kind);  // kinds 14 to 22

// An array variable's count, data handle and current element (HostValue offsets 2, 6, 10).
struct ArrayHeader {
    std::int32_t count = 0;
    tb::Handle data = tb::kNullHandle;
    std::int16_t current = 0;
};
ArrayHeader ReadArrayHeader(const HostValue& value);

// A copy of element `index` of an array of `kind` held in `data`; for a
// boolean array one byte, 1 or 0. nullopt when the kind has no addressable
// elements or the element lies outside the data.
std::optional<std::vector<std::uint8_t>> ReadArrayElement(const PluginContext& context, std::int8_t kind,
                                                          tb::Handle data, std::int32_t index);

// Host real <-> double for real-array elements: through HostRealToDouble and
// HostDoubleToReal in 8-byte mode, the first 8 bytes as they are otherwise.
double RealElementToDouble(const PluginContext& context, const std::uint8_t* element);
void DoubleToRealElement(const PluginContext& context, double value, std::uint8_t* element);
// The same through a block the caller owns and reuses from value to value
// (only its real slot is written before each call).
void DoubleToRealElement(const PluginContext& context, double value, std::uint8_t* element, HostBlock& block);

// Empties the named array variable, keeping element 0. Shows alert 1056
// (not an array), 1041 (no data) or 1042 (memory) and leaves it unchanged.
void ClearArray(PluginContext& context, std::string_view name);

// Adds one element after the last from `payload` (a prepared value's bytes
// from offset 2, kPayloadSize bytes; a string element longer than the
// array's strings is shortened in place). Shows alert 1041 (no data) or
// 1042 (memory) and returns false; true when the host took the new array.
bool AppendArrayElement(PluginContext& context, std::string_view name, std::uint8_t* payload);

}  // namespace kivo
