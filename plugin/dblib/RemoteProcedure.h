// The parameter value list of a connection's remote procedure call: the
// value buffers handed to dbrpcparam, which DB-Library keeps pointing at
// until dbrpcsend, owned by the plug-in until then (the ProcRecord field
// returnValues). A list is a relocatable block: a 16-bit count followed by
// that many native pointers, each to a block of kParameterValueSize bytes.
#pragma once

#include <cstddef>

#include "toolbox/Memory.h"

namespace kivo {

// A value buffer: a length-prefixed string of up to 255 characters.
inline constexpr std::size_t kParameterValueSize = 256;

// A new empty list (count 0); null when memory is short.
tb::Handle NewParameterValueList();

// Frees every value buffer of `list` and the list itself; `list` becomes null.
void ResetParameterValues(tb::Handle& list);

// Appends `buffer` to `list`, which then owns it; a missing list is created
// first. False when the list cannot be made or grow (the caller keeps the buffer).
bool KeepParameterValue(tb::Handle& list, void* buffer);

// The number of buffers in `list` (0 for none).
int ParameterValueCount(tb::Handle list);

}  // namespace kivo
