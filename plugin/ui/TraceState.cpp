// Where the trace state lives: in the plug-in's context.
#include "plugin/ui/TraceState.h"

#include "plugin/core/PluginContext.h"

namespace kivo {

TraceState& TraceOf(PluginContext& context) { return context.trace; }

}  // namespace kivo
