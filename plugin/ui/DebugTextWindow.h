// The debug window as the trace sees it: its text, switches and log file for
// one opening. The window on the screen (its process, menus, drawing) opens
// and closes these (DebugWindowProcess.h).
#pragma once

namespace kivo {

struct TraceState;

// The window's text comes into existence: empty, the four main switches on,
// the status-number switch off; the threshold is left as it is. From now on
// the trace writes its lines and host.trace() reads them.
void OpenDebugText(TraceState& trace);

// Stops logging and disposes of the text; the trace writes nothing more.
void CloseDebugText(TraceState& trace);

// The switches as a new window sets them.
void ResetTraceSwitches(TraceState& trace);

}  // namespace kivo
