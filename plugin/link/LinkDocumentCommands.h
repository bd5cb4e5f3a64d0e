// Commands of the link and query documents: 67 makes a link from a link
// document, 87 hands back the clause text of a query document.
#pragma once

namespace kivo {

class CommandCall;

void OpenLinkDocumentCommand(CommandCall& call);  // 67
void QueryClauseTextCommand(CommandCall& call);   // 87

}  // namespace kivo
