// Handlers of the query path's commands: logins and connections, batches and
// the result loop, the thin DB-Library wrappers of selectors 4 to 49, the
// options, and result sets into arrays (62, 90). All share the one signature.
#pragma once

namespace kivo {

class CommandCall;

// Logins and connections (ConnectionCommands.cpp).
void LoginCommand(CommandCall& call);             // 4
void OpenCommand(CommandCall& call);              // 5
void CloseCommand(CommandCall& call);             // 11
void ChangeCommand(CommandCall& call);            // 15
void DeadCommand(CommandCall& call);              // 23
void GetMaxProcsCommand(CommandCall& call);       // 26
void GetTimeoutCommand(CommandCall& call);        // 28
void NameCommand(CommandCall& call);              // 34
void SetLoginTimeCommand(CommandCall& call);      // 44
void SetMaxProcsCommand(CommandCall& call);       // 45
void SetTimeCommand(CommandCall& call);           // 47
void CloseCommitCommand(CommandCall& call);       // 53
void OpenCommitCommand(CommandCall& call);        // 55
void LoginServerCommand(CommandCall& call);       // 88
void ConnectionStatusCommand(CommandCall& call);  // 91

// Batches, the result loop and the options (BatchCommands.cpp).
void CmdCommand(CommandCall& call);         // 6
void SqlExecCommand(CommandCall& call);     // 7
void ResultsCommand(CommandCall& call);     // 8
void NextRowCommand(CommandCall& call);     // 9
void BindCommand(CommandCall& call);        // 10
void GetOptionCommand(CommandCall& call);   // 12
void CancelCommand(CommandCall& call);      // 13
void CanQueryCommand(CommandCall& call);    // 14
void GetRowCommand(CommandCall& call);      // 27
void SetOptionCommand(CommandCall& call);   // 43

// Thin wrappers of one DB-Library call each (WrapperCommands.cpp).
void ClrBufCommand(CommandCall& call);      // 16
void ClrOptCommand(CommandCall& call);      // 17
void CmdRowCommand(CommandCall& call);      // 18
void ColNameCommand(CommandCall& call);     // 19
void ColTypeCommand(CommandCall& call);     // 20
void CountCommand(CommandCall& call);       // 21
void CurRowCommand(CommandCall& call);      // 22
void FirstRowCommand(CommandCall& call);    // 24
void FreeBufCommand(CommandCall& call);     // 25
void IsOptCommand(CommandCall& call);       // 30
void LastRowCommand(CommandCall& call);     // 31
void FreeMemoryCommand(CommandCall& call);  // 32
void MoreCmdsCommand(CommandCall& call);    // 33
void NumAltsCommand(CommandCall& call);     // 35
void NumColsCommand(CommandCall& call);     // 36
void NumComputeCommand(CommandCall& call);  // 37
void NumOrdersCommand(CommandCall& call);   // 38
void OrderColCommand(CommandCall& call);    // 39
void PrTypeCommand(CommandCall& call);      // 40
void RowsCommand(CommandCall& call);        // 41
void RowTypeCommand(CommandCall& call);     // 42
void SetOptCommand(CommandCall& call);      // 46
void SqlOkCommand(CommandCall& call);       // 48
void SqlSendCommand(CommandCall& call);     // 49

// Result sets into arrays (ArrayCommands.cpp).
void SelectIntoArraysCommand(CommandCall& call);       // 62
void SelectIntoArraysLimitCommand(CommandCall& call);  // 90

}  // namespace kivo
