// The debug window's text for one opening.
#include "plugin/ui/DebugTextWindow.h"

#include "plugin/ui/DebugTextLog.h"
#include "plugin/ui/TraceState.h"

namespace kivo {

void ResetTraceSwitches(TraceState& trace) {
    trace.switches = TraceSwitches{.arguments = true, .results = true, .errors = true, .messages = true,
                                   .statusNumber = false};
}

void OpenDebugText(TraceState& trace) {
    trace.text.Clear();
    trace.strings.Clear();
    ResetTraceSwitches(trace);
    trace.windowExists = true;
    PublishDebugText(trace);
}

void CloseDebugText(TraceState& trace) {
    if (!trace.windowExists) return;
    if (!trace.toFile) StopTraceLog(trace);  // the trace file goes on receiving lines
    trace.text.Clear();
    trace.strings.Clear();
    trace.windowExists = false;
    PublishDebugText(trace);
}

}  // namespace kivo
