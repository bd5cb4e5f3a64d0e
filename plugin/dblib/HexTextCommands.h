// Handlers of the commands whose binary values travel in hexadecimal form:
// text pointers and text timestamps (98 to 101) and browse-mode timestamps
// (105, 106).
#pragma once

namespace kivo {

class CommandCall;

void TxPtrCommand(CommandCall& call);        // 98
void TxTimestampCommand(CommandCall& call);  // 99
void TxTsNewValCommand(CommandCall& call);   // 100
void TxTsPutCommand(CommandCall& call);      // 101
void TsNewValCommand(CommandCall& call);     // 105
void TsPutCommand(CommandCall& call);        // 106

}  // namespace kivo
