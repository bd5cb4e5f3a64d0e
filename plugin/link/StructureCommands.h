// Handlers of the structure transfer commands: export a host table's
// structure to the server (84) and import a server table's (92).
#pragma once

namespace kivo {

class CommandCall;

void ExportStructureCommand(CommandCall& call);  // 84
void ImportStructureCommand(CommandCall& call);  // 92

}  // namespace kivo
