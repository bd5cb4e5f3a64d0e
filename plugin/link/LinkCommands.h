// Handlers of the table link's commands: create, free and describe a link
// (66, 68 to 71) and synchronise rows through it (72 to 80, 89).
#pragma once

namespace kivo {

class CommandCall;

void NewLinkCommand(CommandCall& call);           // 66
void FreeLinkCommand(CommandCall& call);          // 68
void LinkBindCommand(CommandCall& call);          // 69
void LinkKeyCommand(CommandCall& call);           // 70
void LinkWhereCommand(CommandCall& call);         // 71
void LinkNextRowCommand(CommandCall& call);       // 72
void LinkFetchAllCommand(CommandCall& call);      // 73
void LinkUpdateCommand(CommandCall& call);        // 74
void LinkDeleteCommand(CommandCall& call);        // 75
void LinkInsertCommand(CommandCall& call);        // 76
void LinkCommitCommand(CommandCall& call);        // 77
void LinkRollbackCommand(CommandCall& call);      // 78
void LinkSavePointCommand(CommandCall& call);     // 79
void LinkFindRowCommand(CommandCall& call);       // 80
void LinkCancelSelectCommand(CommandCall& call);  // 89

}  // namespace kivo
