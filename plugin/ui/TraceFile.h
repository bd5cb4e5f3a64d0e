// The trace written to a file without the debug window: when the environment
// names a file in KIVO_TRACE, every trace line the window would show goes to
// that file from initialisation to shutdown, as the window's log file gets it.
#pragma once

namespace kivo {

struct TraceState;

inline constexpr const char* kTraceFileVariable = "KIVO_TRACE";

// At initialisation: opens the file KIVO_TRACE names (replacing it) with every
// switch as a new window sets it. Nothing happens without the variable or when
// the file cannot be created.
void StartTraceFile(TraceState& trace);

// At shutdown: closes the file.
void StopTraceFile(TraceState& trace);

}  // namespace kivo
