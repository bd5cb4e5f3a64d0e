// Handlers of the browse-mode commands 104 and 107 to 112: the qualifier of
// a browsable row and the tables and source columns of a result set. Also
// the one check every command makes before it calls a DB-Library function
// that a client library may lack.
#pragma once

namespace kivo {

class CommandCall;

// The client library does not provide the function a command needs.
inline constexpr int kMsgMissingClientFunction = 1070;

// True when `present`; otherwise reports message 1070 (severity 12) and
// stores the command's failure value (a string or text result stays empty).
bool ClientProvides(const CommandCall& call, bool present);

void QualCommand(CommandCall& call);       // 104
void ColBrowseCommand(CommandCall& call);  // 107
void ColSourceCommand(CommandCall& call);  // 108
void TabBrowseCommand(CommandCall& call);  // 109
void TabCountCommand(CommandCall& call);   // 110
void TabNameCommand(CommandCall& call);    // 111
void TabSourceCommand(CommandCall& call);  // 112

}  // namespace kivo
