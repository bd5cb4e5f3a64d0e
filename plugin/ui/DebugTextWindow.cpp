// The debug window's opening and closing, without the window on the screen.
#include "plugin/ui/DebugTextWindow.h"

#include "kivo/HostAbi.h"
#include "plugin/core/PluginContext.h"
#include "plugin/ui/DebugTextLog.h"
#include "plugin/ui/TraceState.h"

namespace kivo {

void ResetTraceSwitches(TraceState& trace) {
    trace.switches = TraceSwitches{.arguments = true, .results = true, .errors = true, .messages = true,
                                   .statusNumber = false};
}

void OpenDebugWindow(PluginContext& context, TraceState& trace) {
    trace.windowRequested = true;
    if (trace.windowExists || context.hostVersion < abi::kHostVersionMethodNumbers) return;
    trace.text.Clear();
    ResetTraceSwitches(trace);
    trace.windowExists = true;
    PublishDebugText(trace);
}

void CloseDebugWindow(TraceState& trace) {
    if (trace.windowExists) {
        StopTraceLog(trace);
        trace.text.Clear();
        trace.windowExists = false;
        PublishDebugText(trace);
    }
    trace.windowRequested = false;
}

}  // namespace kivo
