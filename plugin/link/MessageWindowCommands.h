// Handlers of commands 81 to 83: the message window for the host program.
#pragma once

namespace kivo {

class CommandCall;

void MessageWindowOnCommand(CommandCall& call);     // 81
void MessageWindowTextCommand(CommandCall& call);   // 82
void MessageWindowCloseCommand(CommandCall& call);  // 83

}  // namespace kivo
