// Dispatch of selectors 1..122: the one implementation of the wrapper
// pattern, driven by the command table.
#pragma once

#include "plugin/core/CommandCall.h"
#include "plugin/core/Handlers.h"

namespace kivo {

struct PluginContext;

// Runs command `selector` (1..122): argument trace, cleared string and text
// results, handle validation (failure value on a failed check), the handler,
// the result trace. Empty selectors and unbuilt commands do nothing.
void DispatchCommand(PluginContext& context, int selector, const ArgumentPointers& args, void* const* block,
                     void* result);

// The wrapper pattern around `handler` for a prepared call.
void RunCommand(CommandCall& call, CommandHandler handler);

// The validation of the command table for `call`; records the DBPROCESS of a
// validated connection in the call. False after the failed check's message.
bool ValidateHandles(CommandCall& call);

}  // namespace kivo
