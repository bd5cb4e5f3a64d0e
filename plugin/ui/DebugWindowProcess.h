// The debug window's life: command 94 asks the host for a process whose
// procedure creates the window and runs its event loop; the window closes
// by its close box, its file menu, command 95 or shutdown, or when the host
// stops the process (then its place is saved in the settings file).
//
// FLTK and the dialog manager are entered from one thread at a time: the
// window's loop runs in its own host process and the trace appends from the
// commands' process, and the host runs one process at a time, switching
// only inside host services (HostYield here). Nothing here takes a lock.
#pragma once

namespace kivo {

struct PluginContext;

// Command 94: sets DebugWindowRequested; brings an existing window to the
// front; otherwise, with a host of 0x0500 or later, starts the window's
// process (message 1068 when the host cannot).
void OpenDebugWindow(PluginContext& context);

// Command 95, shutdown, the close box and file menu item 8: when the window
// exists, ends its loop, stops logging and disposes of the text, the window
// and its menus; in every case clears DebugWindowRequested. The window's
// place is not saved.
void CloseDebugWindow(PluginContext& context);

}  // namespace kivo
