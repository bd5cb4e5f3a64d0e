// The trace file: the debug window's log file, opened by the environment.
#include "plugin/ui/TraceFile.h"

#include "plugin/ui/DebugTextLog.h"
#include "plugin/ui/DebugTextWindow.h"
#include "plugin/ui/TraceState.h"
#include "toolbox/Platform.h"

namespace kivo {

void StartTraceFile(TraceState& trace) {
    const char* path = tb::GetEnvironment(kTraceFileVariable);
    if (path == nullptr || *path == '\0') return;
    if (!trace.windowExists) ResetTraceSwitches(trace);
    trace.toFile = StartTraceLog(trace, path, /*replaceOtherType=*/true) == LogStart::Started;
}

void StopTraceFile(TraceState& trace) {
    if (!trace.toFile) return;
    StopTraceLog(trace);
    trace.toFile = false;
}

}  // namespace kivo
