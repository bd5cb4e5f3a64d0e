// The handlers of the trace's own commands: 29 (a note of the host program,
// written as its argument line), 94 (open the debug window) and 95 (close it).
#pragma once

namespace kivo {

class CommandCall;

void TraceNoteCommand(CommandCall& call);
void OpenDebugWindowCommand(CommandCall& call);
void CloseDebugWindowCommand(CommandCall& call);

}  // namespace kivo
