// The host-data vocabulary in one include: structure, variables, arrays,
// values as text, storing values and data, records and the row set, and the
// integer reading of a method result.
#pragma once

#include <cstdint>

#include "plugin/host/FieldDefList.h"
#include "plugin/host/HostArrays.h"
#include "plugin/host/HostRecords.h"
#include "plugin/host/HostStructure.h"
#include "plugin/host/HostValue.h"
#include "plugin/host/HostVariables.h"
#include "plugin/host/ValueStore.h"
#include "plugin/host/ValueText.h"

namespace kivo {

// A HostValue (260 bytes) as an integer: a real truncated toward zero, a
// boolean's byte, a long integer; 0 for any other kind.
std::int32_t ValueAsInteger(const std::uint8_t* hostValue);

}  // namespace kivo
