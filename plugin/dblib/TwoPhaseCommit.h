// Handlers of the two-phase-commit commands on a commit-service connection
// (opened by command 55): start, commit, abort, remove, scan and status of a
// distributed transaction, and the transaction name built for its servers.
#pragma once

namespace kivo {

class CommandCall;

void AbortXactCommand(CommandCall& call);        // 51
void BuildXactStringCommand(CommandCall& call);  // 52
void CommitXactCommand(CommandCall& call);       // 54
void RemoveXactCommand(CommandCall& call);       // 56
void ScanXactCommand(CommandCall& call);         // 57
void StartXactCommand(CommandCall& call);        // 58
void StatXactCommand(CommandCall& call);         // 59

}  // namespace kivo
