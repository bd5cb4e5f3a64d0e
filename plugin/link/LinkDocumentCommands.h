// Commands of the link and query documents: 67 makes a link from a link
// document, 87 hands back the clause text of a query document. Also how
// command 67 chooses its document.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kivo {

class CommandCall;

void OpenLinkDocumentCommand(CommandCall& call);  // 67
void QueryClauseTextCommand(CommandCall& call);   // 87

// The document command 67 reads: with a non-empty name, the file of that name
// in the current folder when it has type 'Cont'; otherwise the one the user
// picks (AskForLinkDocument). Nullopt when none was chosen.
std::optional<std::string> ChooseLinkDocument(std::string_view name);

// The standard open dialog at (100, 100) listing files of type 'Cont' (only
// those named `name`, letters compared without regard to case, when `name`
// is not empty). The file dialog is not built yet: this answers nullopt, as
// a cancelled dialog does, so command 67 returns 0 without a message.
std::optional<std::string> AskForLinkDocument(std::string_view name);

}  // namespace kivo
