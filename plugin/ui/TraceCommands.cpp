// Commands 29, 94 and 95.
#include "plugin/ui/TraceCommands.h"

#include "plugin/core/CommandCall.h"
#include "plugin/ui/DebugWindowProcess.h"

namespace kivo {

// The note is the command's argument line; nothing is left to do.
void TraceNoteCommand(CommandCall&) {}

void OpenDebugWindowCommand(CommandCall& call) { OpenDebugWindow(call.context()); }

void CloseDebugWindowCommand(CommandCall& call) { CloseDebugWindow(call.context()); }

}  // namespace kivo
