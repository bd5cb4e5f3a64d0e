// The commands that open the query dialogs for a program of the host: the
// query builder on a query document (85) and the SQL editor on a text (86).
#pragma once

namespace kivo {

class CommandCall;

void QueryBuilderCommand(CommandCall& call);  // 85
void SqlEditorCommand(CommandCall& call);     // 86

}  // namespace kivo
