// Moving values between the plug-in and a named field of the current record
// or a variable: storing a prepared value, asking a target's type, and
// handing data handles of texts and pictures in either direction.
#pragma once

#include <cstdint>
#include <string_view>

#include "plugin/host/HostValue.h"
#include "toolbox/Memory.h"

namespace kivo {

struct PluginContext;

// Message numbers returned by GetValueData and StoreData.
inline constexpr std::int16_t kNoSuchField = 1059;
inline constexpr std::int16_t kNoSuchVariable = 1060;
inline constexpr std::int16_t kHostRefusedValue = 1006;

// Stores `prepared` (payload in the target's transfer-type layout) into the
// named field or variable; arrays get it as a new last element. An alpha
// value for a field is cut to 80 characters in `prepared` too. True when the
// host stored it; false for kinds that take no value (picture arrays among them).
bool StoreValue(PluginContext& context, HostValue& prepared, std::string_view name);

// A field's type code, 1000 + a variable's kind, or -1 when neither exists.
std::int16_t GetValueType(const PluginContext& context, std::string_view name);

// The data handle of a text, picture or binary-object field or variable.
// The handle stays the host's: lock it while reading, never release it.
struct ValueData {
    tb::Handle handle = tb::kNullHandle;  // kNullHandle for other types
    std::int32_t length = 0;
    std::int16_t status = 0;              // 0, kNoSuchField or kNoSuchVariable
};
ValueData GetValueData(const PluginContext& context, std::string_view name);

// Hands `handle` (`size` bytes) to a text or picture field or a variable;
// returns 0, kNoSuchField, kNoSuchVariable or kHostRefusedValue.
std::int16_t StoreData(const PluginContext& context, tb::Handle handle, std::int32_t size, std::string_view name);

}  // namespace kivo
