// Handlers of the remote-procedure commands: the call itself (117 to 119),
// its return values into host fields and variables (114) and the thin
// queries of return values and return status (113, 115, 116).
#pragma once

namespace kivo {

class CommandCall;

void NumRetsCommand(CommandCall& call);    // 113
void RetDataCommand(CommandCall& call);    // 114
void RetStatusCommand(CommandCall& call);  // 115
void HasRetStatCommand(CommandCall& call); // 116
void RpcInitCommand(CommandCall& call);    // 117
void RpcParamCommand(CommandCall& call);   // 118
void RpcSendCommand(CommandCall& call);    // 119

}  // namespace kivo
