// Life-cycle steps of the windows.
#include "plugin/ui/WindowHooks.h"

#include "plugin/link/MessageWindow.h"
#include "plugin/ui/DebugWindowProcess.h"

namespace kivo {

void ResetMessageWindow(PluginContext& context) { ResetMessageWindowState(context); }
void InstallWindowCallbacks(PluginContext&) {}
void CloseDebugWindowIfOpen(PluginContext& context) { CloseDebugWindow(context); }
void CloseMessageWindowIfOpen(PluginContext& context) { CloseMessageWindow(context); }

}  // namespace kivo
