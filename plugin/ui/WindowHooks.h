// The life-cycle steps that belong to the debug window, the query builder
// and the message window: the entry point calls these at initialisation and
// shutdown; the windows' own code fills them in.
#pragma once

namespace kivo {

struct PluginContext;

// Initialisation: the message window ("Msgs DBLib") not open and enabled.
void ResetMessageWindow(PluginContext& context);
// Initialisation: the callbacks of the debug window and the query builder.
void InstallWindowCallbacks(PluginContext& context);
// Shutdown: close the debug window when it is open.
void CloseDebugWindowIfOpen(PluginContext& context);
// Shutdown: close the message window when it is open.
void CloseMessageWindowIfOpen(PluginContext& context);

}  // namespace kivo
