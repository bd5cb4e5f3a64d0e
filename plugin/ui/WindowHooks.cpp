// Life-cycle steps of the windows. The debug window's text exists without a
// window on the screen; the message window comes with the dialogs.
#include "plugin/ui/WindowHooks.h"

#include "plugin/link/MessageWindow.h"
#include "plugin/ui/DebugTextWindow.h"
#include "plugin/ui/TraceState.h"

namespace kivo {

void ResetMessageWindow(PluginContext& context) { ResetMessageWindowState(context); }
void InstallWindowCallbacks(PluginContext&) {}
void CloseDebugWindowIfOpen(PluginContext& context) { CloseDebugWindow(TraceOf(context)); }
void CloseMessageWindowIfOpen(PluginContext& context) { CloseMessageWindow(context); }

}  // namespace kivo
