// Opening and closing the debug window as the trace sees it: the window's
// text, switches and log file for one opening. The window on the screen
// (its process, menus, drawing) builds on these.
#pragma once

namespace kivo {

struct PluginContext;
struct TraceState;

// Command 94: sets DebugWindowRequested; when no window exists and the host
// is at least 0x0500, opens one: an empty text, the four main switches on,
// the status-number switch off. The threshold is left as it is.
void OpenDebugWindow(PluginContext& context, TraceState& trace);

// Command 95 and shutdown: when the window exists, stops logging and
// disposes of its text; in every case clears DebugWindowRequested.
void CloseDebugWindow(TraceState& trace);

// The switches as a new window sets them.
void ResetTraceSwitches(TraceState& trace);

}  // namespace kivo
